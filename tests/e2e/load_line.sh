#!/usr/bin/env bash
# The window keeps up with the C64 and its figures are right. A CD on channel 15 with a LOAD
# right after it: the window shows the new directory while the load still runs, not once the
# bus is quiet again. The load line counts the bytes the C64 got (a file shorter than a
# block too) and rates them in the bus's time, which the C64 tool measures on its side;
# the simulation's real time, which is shorter, is said beside it.
source "$(dirname "$0")/lib/tmux_drive.bash"
make_fixture
head -c 16000 /dev/urandom >"$WORK/c/emu/c64/data/games/long.prg"
start_drive
activity() { row 24; }
path_row() { device_rows | sed -n 2p; }

c64 cmd "CD:GAMES" >"$WORK/cd" 2>"$WORK/c64.err" || fail "CD:GAMES failed: $(cat "$WORK/cd" "$WORK/c64.err")"
c64 load LONG.PRG -o "$WORK/long" 2>"$WORK/c64.err" &
loader=$!
# One look at the screen holds both: the load is still running and the path is the new one.
followed() {
    local s
    s=$(screen)
    [[ $(sed -n 24p <<<"$s") == *"of 16,000 bytes"* && $(sed -n 4p <<<"$s") == "│ C:/EMU/C64/DATA/GAMES/ "* &&
        $s == *"LONG.PRG"* ]]
}
# Looked for as long as the load runs (a busy machine makes it longer).
until followed; do
    kill -0 "$loader" 2>/dev/null || fail "the window did not follow the CD during the load: path '$(path_row)', '$(activity)'"
    sleep 0.04
done
wait "$loader" || fail "LOAD\"LONG.PRG\" failed: $(cat "$WORK/c64.err")"
cmp -s "$WORK/long" "$WORK/c/emu/c64/data/games/long.prg" || fail "the long load differs"

# The result: every byte, the bus's time and rate, the real time beside.
wait_for 'LOAD LONG.PRG: 16,000 bytes in ' 25 24 || fail "no result after the long load: '$(activity)'"
[[ $(activity) =~ LOAD\ LONG\.PRG:\ 16,000\ bytes\ in\ ([0-9.]+)\ s,\ ([0-9]+)\ B/s\ \(simulated:\ ([0-9.]+)\ s\ real\) ]] ||
    fail "result line: '$(activity)'"
seconds=${BASH_REMATCH[1]} rate=${BASH_REMATCH[2]} real=${BASH_REMATCH[3]}
# The C64 tool's own figure, from the C64's side of the bus: "16000 bytes received in 23.3 s of bus time, 686 bytes/s".
[[ $(grep -a 'bytes received in' "$WORK/c64.err" | tail -1) =~ ([0-9]+)\ bytes/s ]] ||
    fail "no rate from iecdrive-c64: $(cat "$WORK/c64.err")"
c64rate=${BASH_REMATCH[1]}
awk -v r="$rate" -v c="$c64rate" -v s="$seconds" -v t="$real" \
    'BEGIN { exit !(r > 0.95 * c && r < 1.05 * c && (16000 / s) > 0.95 * r && (16000 / s) < 1.05 * r && t < s) }' ||
    fail "window: $rate B/s in $seconds s ($real s real), the C64 measured $c64rate B/s"

# A file shorter than a block: its bytes, not 0.
c64 load PACMAN.PRG -o "$WORK/pacman" 2>"$WORK/c64.err" || fail "LOAD\"PACMAN.PRG\" failed: $(cat "$WORK/c64.err")"
wait_for 'LOAD PACMAN.PRG: 7 bytes in ' 25 24 || fail "short load: '$(activity)'"
[[ $(activity) =~ LOAD\ PACMAN\.PRG:\ 7\ bytes\ in\ [0-9.]+\ ms,\ [0-9]+\ B/s ]] || fail "short load: '$(activity)'"
keys M-x
status=$(drive_status)
[[ $status == 0 ]] || fail "exit status $status"
echo PASS
