#!/usr/bin/env bash
# Moving through the directory tree: Right, Space and Left; the cursor back on the entry just
# left; a plain file and an empty list refuse; Enter enters like Right; F5 re-reads; long
# names cut in the list but entered whole; the path line follows.
source "$(dirname "$0")/lib/tmux_drive.bash"
make_fixture
data="$WORK/c/emu/c64/data"
mkdir -p "$data/empty" "$data/a directory with a long name"
printf '\001\010' >"$data/a directory with a long name/inner.prg"
start_drive
wait_for 'blocks free.' || fail "no footer"
list_rows() { device_rows; }

# Into GAMES with Right, out with Left: the cursor is back on GAMES.
cursor_to GAMES
games_row=$(cursor_row)
keys Right
wait_for 'PACMAN.PRG' || fail "GAMES not entered"
grep -Eq '^│ 3 +DEFENDER\.PRG {6}PRG  ' <<<"$(list_rows)" || fail "GAMES listing: $(list_rows)"
[[ $(cursor_row) == "$(first_list_row)" ]] || fail "the cursor is not on the first entry after entering"
[[ $(row 4) == "│ C:/EMU/C64/DATA/GAMES/ "* ]] || fail "path after entering: $(row 4)"
keys Left
wait_for 'README.TXT' 25 3,16 || fail "Left did not go back up"
[[ $(cursor_row) == "$games_row" && $(cursor_text) == *GAMES* ]] || fail "cursor not on GAMES after going up: $(cursor_text)"

# Space and Enter enter too.
keys Space
wait_for 'PACMAN.PRG' || fail "Space did not enter GAMES"
keys Left
wait_for 'README.TXT' || fail "back up"
cursor_to GAMES
keys Enter
wait_for 'PACMAN.PRG' || fail "Enter did not enter GAMES"

# F5 reads the directory afresh, the cursor where it was.
printf '\001\010' >"$data/games/zaxxon.prg"
keys Down
sleep 0.3
keys F5
wait_for 'ZAXXON.PRG' || fail "F5 did not re-read: $(list_rows)"
[[ $(cursor_text) == *PACMAN.PRG* || $(cursor_text) == *DEFENDER.PRG* ]] || fail "the cursor moved on F5: $(cursor_text)"
[[ $(cursor_row) != "$(first_list_row)" ]] || fail "the cursor went back to the top on F5"
keys Left
wait_for 'README.TXT' 25 3,16 || fail "back up"

# A plain file refuses to be entered: list, header and footer stay, the log says why.
cursor_to README.TXT
before=$(list_rows)
keys Right
wait_for 'File close: C:\EMU\C64\DATA\README.TXT' || fail "no probing in the log"
settle
[[ $(list_rows) == "$before" ]] || fail "the list changed on a plain file"
[[ $(terminal_rows) == *"README.TXT is not a disk image or archive this drive reads"* ]] || fail "no refusal in the log"
[[ $(terminal_rows) != *"check(): "* ]] || fail "the per-kind checks reached the debug terminal"
grep -q 'FileSystemD81::check(): failed!' "$WORK/drive.log" || fail "the --log file lacks the per-kind checks"

# A long name is cut to 16 characters in the list and entered by its whole name.
cursor_to 'A DIRECTORY WITH'
[[ $(cursor_text) =~ ^│\ [0-9]+\ +A\ DIRECTORY\ WITH\ \ DIR ]] || fail "long name line: $(cursor_text)"
keys Right
wait_for 'INNER.PRG' || fail "the long-named directory was not entered"
keys Left
wait_for 'README.TXT' 25 3,16 || fail "back up from the long name"

# An empty directory: Right and Space do nothing there.
cursor_to EMPTY
keys Right
wait_for 'C:\EMU\C64\DATA\EMPTY' || fail "EMPTY not entered"
wait_until eval '[[ $(list_rows) != *PRG* && $(row 5) == *"DOS Directory"* ]]' || fail "EMPTY not shown: $(list_rows)"
# Left once they are handled is back in DATA, on EMPTY: they went nowhere.
keys Right Space Left
wait_for 'README.TXT' 25 3,16 || fail "Left did not leave EMPTY"
[[ $(cursor_text) == *EMPTY* ]] || fail "Right or Space moved in the empty list: $(cursor_text)"

# Up to the drive list and once more: ".." at the root changes nothing, header "DEV".
# Each Left waits for the level above, with the cursor on the directory just left.
for level in DATA C64 EMU; do
    keys Left
    wait_until eval '[[ $(cursor_text) == *"$level "* ]]' || fail "not up from $level: $(cursor_text)"
done
keys Left
wait_for 'DEV' 25 5 || fail "not at the drive list: $(row 5)"
[[ $(row 4) == "│ (drive list) "* ]] || fail "path at the root: $(row 4)"
keys Left
settle
[[ $(row 5) == *DEV* ]] || fail "Left at the root moved"
grep -Eq '^│ 0 {5}C: {15}DEV  ' <<<"$(list_rows)" || fail "drive list: $(list_rows)"

keys M-x
[[ $(drive_status) == 0 ]] || fail "exit status $(cat "$WORK/status" 2>/dev/null)"
echo PASS
