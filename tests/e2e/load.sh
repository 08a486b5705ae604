#!/usr/bin/env bash
# The virtual C64 loads from the drive while the user interface runs: the listing and a file
# arrive whole, the log lines appear in the debug terminal, the status characters on the top
# row, the progress of a load and each command's result on the activity line. A stray Esc
# just before a command ends nothing.
source "$(dirname "$0")/lib/tmux_drive.bash"
make_fixture
start_drive
activity() { row 24; }

listing=$(c64 list 2>"$WORK/c64.err") || fail "LOAD\"\$\" failed: $listing"
grep -q '"GAMES" ' <<<"$listing" || fail "listing: $listing"
grep -q '"README.TXT" ' <<<"$listing" || fail "listing: $listing"
wait_for 'sending directory...' || fail "no directory log line"
[[ $(terminal_rows) == *"Protocol::handleLISTEN(): open -> '\$'"* ]] || fail "no OPEN log line"
# The status row: the trace of the last commands, UNLISTEN ("a?LA") among them, and the
# ready mark.
wait_until status_holds 'a?LA' || fail "no command trace on the top row: '$(row 1)'"
[[ $(status_trace) == *"-> "* ]] || fail "no ready mark on the top row: '$(row 1)'"

# A file of three blocks: the bytes as stored, the block counter in the log.
cursor_to GAMES
keys Right
wait_for 'DEFENDER.PRG' || fail "GAMES not entered"
c64 --status-row "$WORK/row" load DEFENDER.PRG -o "$WORK/loaded" 2>"$WORK/c64.err" || fail "LOAD\"DEFENDER.PRG\" failed: $(cat "$WORK/c64.err")"
cmp -s "$WORK/loaded" "$WORK/c/emu/c64/data/games/defender.prg" || fail "the loaded bytes differ"
wait_until grep -qF '[  1] [  2] [  3]' "$WORK/drive.log" || fail "no block counter in the log: $(cat "$WORK/drive.log")"
grep -q 'sending file (.*DEFENDER.PRG)\.\.\.' "$WORK/drive.log" || fail "no file log line"
# The tool reads the drive's status after the LOAD: its log line is the newest on the screen.
wait_for 'Protocol::sendStatus(): 00, OK,00,00' || fail "no status log line: $(terminal_rows)"
# The end of the file on the status row, which the status read after it has since run over.
grep -qF -- '-EOF-' "$WORK/row" || fail "no end of file on the status row: '$(cat "$WORK/row")'"
wait_until status_holds '00, OK,00,00' || fail "no status read on the status row: '$(row 1)'"

[[ $(activity) =~ ^\ LOAD\ DEFENDER\.PRG:\ 600\ bytes\ in\ [0-9.]+\ m?s,\ [0-9.]+\ K?B/s ]] || fail "no result line: '$(activity)'"
# LOAD"!*",8,1: the file under the window's cursor, each in turn (DEFENDER.PRG would land on
# the fast loader and comes the stock way).
for picked in PACMAN DEFENDER; do
    cursor_to "$picked.PRG"
    c64 load '!*' -o "$WORK/picked" 2>"$WORK/c64.err" || fail "LOAD\"!*\" of $picked failed: $(cat "$WORK/c64.err")"
    cmp -s "$WORK/picked" "$WORK/c/emu/c64/data/games/${picked,,}.prg" || fail "LOAD\"!*\" did not load $picked.PRG"
done
c64 load NOPE >/dev/null 2>&1 && fail "NOPE loaded"
wait_for '?FILE NOT FOUND: NOPE' 25 24 || fail "no result line for a missing file: '$(activity)'"

# A longer load: the progress bar with the name, the bytes of the total and the rate. The
# first try can be refused by a drive that was late and is then loaded again: wait for that.
head -c 16000 /dev/urandom >"$WORK/c/emu/c64/data/games/long.prg"
keys F5
wait_for 'LONG.PRG' || fail "LONG.PRG not listed"
c64 load LONG.PRG -o "$WORK/long" 2>"$WORK/c64.err" &
loader=$!
wait_for 'of 16,000 bytes, ' 300 24 || fail "no progress line: '$(activity)'"
[[ $(activity) =~ ^\ LOAD\ LONG\.PRG:\ [0-9,]+\ of\ 16,000\ bytes,\ [0-9.]+\ K?B/s\ +█ ]] || fail "progress line: '$(activity)'"
wait "$loader" || fail "LOAD\"LONG.PRG\" failed: $(cat "$WORK/c64.err")"
cmp -s "$WORK/long" "$WORK/c/emu/c64/data/games/long.prg" || fail "the long load differs"
wait_for 'LOAD LONG.PRG: 16,000 bytes in ' 25 24 || fail "no result after the long load: '$(activity)'"

# Esc waiting in the terminal input when a command ends: nothing ends, the drive goes on.
keys Escape
c64 list >/dev/null 2>&1 || true
sleep 1.5
[[ ! -s $WORK/status ]] && kill -0 "$(drive_pid)" || fail "the drive ended after a stray Esc"
[[ $(screen) == *"Alt-X Exit"* ]] || fail "the window is gone after a stray Esc"
keys M-x
status=$(drive_status)
[[ $status == 0 ]] || fail "exit status $status"
echo PASS
