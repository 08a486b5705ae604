#!/usr/bin/env bash
# Every way out ends with status 0 and leaves nothing behind: Alt-X, File/Exit, Ctrl-C, Esc
# twice, and every signal that would end it at once, also in the middle of a long LOAD. The
# terminal is restored (no alternate screen) with the cursor at the start of a free line below
# the start-up lines, where the shell's prompt goes; the control socket and every temporary
# file are gone.
source "$(dirname "$0")/lib/tmux_drive.bash"
make_fixture
add_disk_image

for way in alt-x menu ctrl-c esc-esc TERM INT HUP QUIT USR1 USR2 ALRM VTALRM PROF XCPU; do
    start_drive
    # Enter the gzip'd image: its unpacked copy is a temporary file.
    cursor_to DISK.D64.GZ
    keys Right
    wait_for 'HELLO' || fail "$way: the disk image was not entered"
    [[ $(temp_files) -gt 0 ]] || fail "$way: no temporary file while the image is entered"
    case $way in
    alt-x) keys M-x ;;
    menu)
        keys M-f
        # The menu's own line: "Exit" alone is on the status line all the time.
        wait_for 'Exit             Alt-X' || fail "the File menu did not open"
        keys x
        ;;
    ctrl-c) keys C-c ;;
    esc-esc) keys Escape && sleep 0.3 && keys Escape ;;
    *) kill "-$way" "$(drive_pid)" ;;
    esac
    status=$(drive_status)
    [[ $status == 0 ]] || fail "$way: exit status $status; $(cat "$WORK/stderr")"
    [[ $(temp_files) == 0 ]] || fail "$way: temporary files left: $(ls "$WORK/tmp")"
    [[ -z $(ls "$XDG_RUNTIME_DIR") ]] || fail "$way: control socket left"
    [[ $(tm display -p -t drive '#{alternate_on}') == 0 ]] || fail "$way: terminal not restored"
    # Nothing of the teardown on the restored screen: it ends with the start-up lines.
    [[ $(screen | grep -av '^ *$' | tail -1) == *"found 2 devices."* ]] || fail "$way: output after the window: $(screen)"
    read -r x y < <(tm display -p -t drive '#{cursor_x} #{cursor_y}')
    last=$(screen | grep -an 'found 2 devices.' | tail -1 | cut -d: -f1)
    [[ $x == 0 && $y -ge $last && -z $(row $((y + 1)) | tr -d ' ') ]] ||
        fail "$way: the cursor is left at column $x of row $((y + 1)), not on a free line below row $last"
done

# A quit signal in the middle of a long LOAD ends the drive within a second, not once the
# load is over: the C64 finds the drive gone, as one switched off.
head -c $((664 * 254)) /dev/urandom >"$WORK/c/emu/c64/data/long.prg"
for way in TERM INT HUP QUIT; do
    start_drive
    wait_for 'LONG.PRG' || fail "$way: LONG.PRG not listed"
    # Loaded again when the drive was late for it (the helper says so), until it runs.
    c64 load LONG.PRG -o "$WORK/long" 2>"$WORK/c64.err" &
    loader=$!
    wait_for 'of 168,656 bytes, ' 300 24 || fail "$way: no progress line: '$(row 24)'"
    sent=$(date +%s%N)
    kill "-$way" "$(drive_pid)"
    while [[ ! -s $WORK/status ]] && (($(date +%s%N) - sent < 5000000000)); do sleep 0.02; done
    took=$((($(date +%s%N) - sent) / 1000000))
    status=$(drive_status)
    [[ $status == 0 ]] || fail "$way during a load: exit status $status; $(cat "$WORK/stderr")"
    ((took < 1000)) || fail "$way during a load: the drive took $took ms to end"
    wait "$loader" && fail "$way during a load: the load succeeded"
    grep -q 'LOAD of LONG.PRG broken off after byte [0-9]*: the program ends' "$WORK/drive.log" ||
        fail "$way during a load: nothing in the log: $(tail -3 "$WORK/drive.log")"
    [[ -z $(ls "$XDG_RUNTIME_DIR") ]] || fail "$way during a load: control socket left"
    echo "$way during a load: the drive ended after $took ms"
done
echo PASS
