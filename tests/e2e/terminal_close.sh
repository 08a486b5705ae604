#!/usr/bin/env bash
# The debug terminal can be closed and the drive goes on: a refused entry and a LOAD"$" still
# work. Alt-F3 closes it whichever window is selected (a box over it first); Alt-D and File, Debug terminal show
# it again or close it. The log is kept meanwhile: shown again, the window has what was
# logged while it was closed, and the program ends normally. Every step waits for what it
# checks rather than for a time.
source "$(dirname "$0")/lib/tmux_drive.bash"
make_fixture
start_drive
terminal_shown() { [[ $(screen) == *"Debug Terminal"* ]]; }
terminal_closed() { ! terminal_shown; }
# The File menu's items are on the screen only while it is open.
menu_closed() { [[ $(screen) != *"Re-read          F5"* ]]; }

# A box over the windows is closed first.
keys F1
wait_for 'these keys' || fail "F1 did not show the keys"
keys M-F3
wait_until eval '[[ $(screen) != *"these keys"* ]]' || fail "Alt-F3 did not close the keys' box"
terminal_shown || fail "Alt-F3 closed the debug terminal with the keys' box"
# The device window is selected now: Alt-F3 still closes the terminal.
keys M-F3
wait_until terminal_closed || fail "Alt-F3 with the device window selected did not close the debug terminal"
[[ $(screen) != *"control socket"* ]] || fail "the log is still shown"

# Log writers keep writing: probing a plain file, the protocol's lines.
cursor_to README.TXT
keys Right
wait_for 'README.TXT' || fail "the list is gone"
c64 list >"$WORK/listing" 2>"$WORK/c64.err" || fail "LOAD\"\$\" after closing the terminal"
grep -q '"GAMES" ' "$WORK/listing" || fail "listing: $(cat "$WORK/listing")"
[[ $(row 3) == *"Device 8"* ]] || fail "the device window is gone"
# The list has the keys.
settle
keys M-d
wait_until terminal_shown || fail "Alt-D did not show the debug terminal"
wait_for 'sending directory...' || fail "the log of the closed window is lost: $(terminal_rows)"
# Alt-D again closes it.
keys M-d
wait_until terminal_closed || fail "Alt-D did not close the debug terminal"
keys M-d
wait_until terminal_shown || fail "Alt-D did not show the debug terminal again"

# Selected with F6, Alt-F3 closes it as well; the device window gets the keys back.
keys F6 M-F3
wait_until terminal_closed || fail "Alt-F3 did not close the selected debug terminal"
settle

# And from the menu: File, Debug terminal shows it, and closes it.
for want in terminal_shown terminal_closed; do
    keys M-f
    wait_for 'Debug terminal' || fail "the File menu did not open"
    keys d
    wait_until menu_closed || fail "the File menu stayed open"
    wait_until $want || fail "File, Debug terminal: not $want"
done
keys M-x
status=$(drive_status)
[[ $status == 0 ]] || fail "exit status $status: $(cat "$WORK/stderr")"
echo PASS
