# Helpers of the end-to-end tests: iecdrive --simulate in a tmux terminal (80 x 25 cells
# unless WIDTH and HEIGHT say otherwise) on a fixture drive map, its screen read with
# capture-pane, keys sent with send-keys.
# Usage: source this file with the build's binary directory as $1.

set -euo pipefail

BIN=$(cd "${1:?usage: $0 BINARY_DIR}" && pwd)
# tmux needs a pseudo-terminal, which a chroot without devpts on /dev/pts cannot give: skip
# (exit 77, the tests' SKIP_RETURN_CODE) instead of failing on "create window failed".
if ! pty_refused=$(script -qc true /dev/null 2>&1 </dev/null); then
    echo "SKIP: no pseudo-terminal can be opened here (is devpts mounted on /dev/pts?): $pty_refused"
    exit 77
fi
# The screen is read as UTF-8 (frames, C64 characters): a fresh chroot or container has no
# locale set, and in the C locale tmux and the drive fall back to line-drawing and ASCII.
export LC_ALL=C.UTF-8
WORK=$(mktemp -d "${TMPDIR:-/tmp}/iecdrive-e2e.XXXXXX")
SOCKET_NAME="iecdrive-e2e-$$"
mkdir -m 700 "$WORK/run" "$WORK/tmp"
export XDG_RUNTIME_DIR="$WORK/run"

tm() { tmux -L "$SOCKET_NAME" -f /dev/null "$@"; }

cleanup() {
    tm kill-server 2>/dev/null || true
    rm -rf "$WORK"
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*" >&2
    if [[ -s $WORK/c64.err ]]; then
        echo "--- iecdrive-c64:" >&2
        cat "$WORK/c64.err" >&2
    fi
    echo "--- screen:" >&2
    screen >&2 || true
    exit 1
}

# The fixture: C: with EMU\C64\DATA holding a directory GAMES (two programs) and a text file.
make_fixture() {
    local data="$WORK/c/emu/c64/data"
    mkdir -p "$data/games"
    printf '\001\010hello' >"$data/games/pacman.prg"
    head -c 600 /dev/zero >"$data/games/defender.prg"
    printf 'just text\n' >"$data/readme.txt"
}

# A gzip'd disk image in DATA: entering it unpacks it into a temporary file.
add_disk_image() {
    local data="$WORK/c/emu/c64/data"
    printf '\001\010\014\010\012\000\231\042HI\042\000\000\000' >"$WORK/hi.prg"
    cc1541 -q -n "E2E DISK" -i "01" -f "hello" -w "$WORK/hi.prg" "$WORK/disk.d64" >/dev/null 2>&1 \
        || cc1541 -n "E2E DISK" -i "01" -f "hello" -w "$WORK/hi.prg" "$WORK/disk.d64" >/dev/null
    gzip -c "$WORK/disk.d64" >"$data/disk.d64.gz"
    rm -f "$WORK/disk.d64" "$WORK/hi.prg"
}

temp_files() { find "$WORK/tmp" -mindepth 1 | wc -l; }

# Starts the drive, with the options in $DRIVE_OPTIONS too; its exit status lands in $WORK/status.
start_drive() {
    rm -f "$WORK/status"
    # The server outlives its sessions: one that ends with its last session could still take
    # the next new-session and then drop it ("server exited unexpectedly").
    tm kill-session -t drive 2>/dev/null || true
    # The shell's process id becomes the drive's: it writes it, then runs the drive in its place.
    tm new-session -d -x "${WIDTH:-80}" -y "${HEIGHT:-25}" -s drive \
        "cd '$WORK' && TMPDIR='$WORK/tmp' sh -c 'echo \$\$ >pid; exec \"\$0\" \"\$@\"' \
         '$BIN/iecdrive' --simulate --drive C='$WORK/c' --log '$WORK/drive.log' ${DRIVE_OPTIONS:-} 2>'$WORK/stderr'; echo \$? >'$WORK/status'; sleep 600" \; \
        set-option -g exit-empty off
    wait_for 'Alt-X Exit' 25 || fail "the user interface did not come up"
    wait_for 'control socket:' 20 || fail "no control socket"
}

screen() { tm capture-pane -p -t drive; }
screen_colours() { tm capture-pane -p -e -t drive; }
row() { screen | sed -n "${1}p"; }
keys() { tm send-keys -t drive "$@"; }

# Waits until the screen (or its rows $3: "1", "3,16") holds the text $1, at most $2 times 0.2 s.
wait_for() {
    local text=$1 tries=${2:-25} line=${3:-}
    for ((i = 0; i < tries * 5; i++)); do
        if [[ -n $line ]]; then
            [[ $(row "$line") == *"$text"* ]] && return 0
        else
            [[ $(screen) == *"$text"* ]] && return 0
        fi
        sleep 0.04
    done
    return 1
}

# Waits until the command "$@" succeeds, at most 5 s.
wait_until() {
    for ((i = 0; i < 125; i++)); do
        "$@" && return 0
        sleep 0.04
    done
    return 1
}

# The status row's trace: its first 64 cells are a ring, the newest character followed by
# the oldest. Given twice over, so that a mark wrapping from the last cell to the first
# reads whole.
status_trace() {
    local cells
    cells=$(row 1)
    cells=${cells:0:64}
    echo "$cells$cells"
}

status_holds() { [[ $(status_trace) == *"$1"* ]]; }

# The rows of the device window (title to bottom frame) and of the debug terminal.
device_rows() { screen | sed -n '/Device [0-9]/,/^└/p'; }
terminal_rows() { screen | sed -n '/Debug Terminal/,/^└/p'; }
# The screen row of the list's cursor: the one whose text starts with a colour change.
cursor_row() {
    local n
    n=$(screen_colours | grep -an $'^[^│]*│ \033\[' | head -1 | cut -d: -f1)
    [[ -n $n ]] && echo "$n"
}
cursor_text() {
    local r
    r=$(cursor_row) && row "$r"
}
# The screen row of the first entry of the list: two below the window's path line.
first_list_row() { echo $(($(screen | grep -n -m1 'Device [0-9]' | cut -d: -f1) + 3)); }

cursor_left_row() {
    local r
    r=$(cursor_row)
    [[ -n $r && $r != "$1" ]]
}

# Moves the cursor to the other end of the list (of two entries at least) and waits until it
# has moved: every key sent before has then been handled, and the screen drawn since. This
# is how a check that a key did nothing knows when to look.
settle() {
    local from
    from=$(cursor_row)
    if [[ $from == "$(first_list_row)" ]]; then keys End; else keys Home; fi
    wait_until cursor_left_row "$from" || fail "the keys were not handled: $(cursor_text)"
}

# Moves the cursor to the first row, then down until its row shows $1. Each key is waited
# for: one sent before the last was taken would be counted twice.
cursor_to() {
    local before
    keys Home
    wait_until eval '[[ $(cursor_row) == "$(first_list_row)" ]]' || fail "Home did not reach the first row"
    for ((n = 0; n < 30; n++)); do
        before=$(cursor_row):$(cursor_text)
        [[ $before == *"$1"* ]] && return 0
        keys Down
        wait_until eval '[[ $(cursor_row):$(cursor_text) != "$before" ]]' || fail "cursor stopped before $1"
    done
    fail "cursor never reached $1"
}

drive_pid() { cat "$WORK/pid"; }

control_socket() { ls "$XDG_RUNTIME_DIR"/iecdrive-[0-9]*.sock; }

# Whether the drive logged, after byte $1 of its log, that it was late. It writes that line
# once the bus is quiet, which can be just after the C64 has given up: wait a little for it.
drive_was_late() {
    local i
    for ((i = 0; i < 20; i++)); do
        tail -c +"$(($1 + 1))" "$WORK/drive.log" 2>/dev/null |
            grep -qE "not acknowledged|missed a (byte|command)|cut short at byte" && return 0
        sleep 0.1
    done
    return 1
}

# The virtual C64 through the control socket. The simulated bus runs on the drive's real
# time, so a drive descheduled in the middle of a bit misses it as on a real machine. A load
# the drive itself refused for being late (its log says so: "not acknowledged", "missed a
# byte" or "a command", "cut short") is loaded again, as its user would, up to five times,
# and said; any other failure fails at once.
c64() {
    local try status=0 err="$WORK/c64-try.err" seen
    for try in 1 2 3 4 5; do
        seen=$(wc -c <"$WORK/drive.log" 2>/dev/null || echo 0)
        # Also in a background job, where errexit would end the function at a failed try.
        status=0
        "$BIN/iecdrive-c64" --connect "$(control_socket)" "$@" 2>"$err" || status=$?
        cat "$err" >&2
        [[ $status == 0 ]] && return 0
        drive_was_late "$seen" || return $status
        echo "note: the drive was late for iecdrive-c64 $* (status $status); loading again" >&2
    done
    return $status
}

# Waits for the drive to end; gives its exit status.
drive_status() {
    for ((i = 0; i < 100; i++)); do
        [[ -s $WORK/status ]] && { cat "$WORK/status"; return 0; }
        sleep 0.1
    done
    echo "still running"
}
