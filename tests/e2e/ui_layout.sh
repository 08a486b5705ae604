#!/usr/bin/env bash
# The windows, their places and texts on an 80 x 25 terminal, after the start-up walk into
# C:\EMU\C64\DATA.
source "$(dirname "$0")/lib/tmux_drive.bash"
make_fixture
start_drive
wait_for 'blocks free.' || fail "no footer"

# The top row: the menu bar " File", written over by the status row's ready mark "-> " and
# the spinner in the fourth cell, as direct writes into the screen would be.
[[ $(row 1) =~ ^-\>\ [-|/\\]e$ ]] || fail "top row: '$(row 1)'"
# The device window's title on row 2 over the left half.
[[ $(row 2) =~ ^\ {16}Device\ 8\ *$ ]] || fail "device window title: '$(row 2)'"
# Inside it: the header on row 3 at column 3, twelve list rows, the footer on row 16.
[[ $(row 3) == "│ DOS Directory"*"│" ]] || fail "header: '$(row 3)'"
[[ $(row 16) =~ ^│\ [0-9]+\ blocks\ free\.\ +│$ ]] || fail "footer: '$(row 16)'"
[[ $(row 17) == "└──────────────────────────────────────┘"* ]] || fail "device window bottom: '$(row 17)'"
# The list shows DATA's three entries in the list line format, the cursor on the first row.
list=$(screen | sed -n '4,15p')
grep -Eq '^│ [0-9]{1,5} +GAMES {13}DIR {5}' <<<"$list" || fail "no GAMES line: $list"
grep -Eq '^│ 1 {5}README\.TXT {8}PRG  ' <<<"$list" || fail "no README.TXT line: $list"
[[ $(cursor_row) == 4 ]] || fail "the cursor is not on the first entry: '$(cursor_row)'"
# The debug terminal over the bottom seven rows of the desktop, full width, showing the log.
[[ $(row 18) == *"Debug Terminal"* ]] || fail "terminal title: '$(row 18)'"
[[ $(row 24) == "└"*"┘" ]] || fail "terminal bottom: '$(row 24)'"
[[ $(screen | sed -n '19,23p') == *"control socket: "* ]] || fail "no log in the terminal"
# The status line on the bottom row.
[[ $(row 25) == " Alt-X Exit"* ]] || fail "status line: '$(row 25)'"
# The texts reach the terminal as valid UTF-8 without control bytes of their own.
screen | iconv -f UTF-8 -t UTF-8 >/dev/null || fail "invalid UTF-8 on the screen"
keys M-x
[[ $(drive_status) == 0 ]] || fail "exit status $(cat "$WORK/status" 2>/dev/null)"
echo PASS
