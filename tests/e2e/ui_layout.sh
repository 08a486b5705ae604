#!/usr/bin/env bash
# The window laid out from the terminal's size, at 80 x 24, 100 x 30 and 160 x 45, and laid
# out again when the terminal is resized: the status row alone on the top row, the menu bar
# below it, the device window (path, header, list, footer) over the upper left part, the
# debug terminal below it at full width, the activity line and the key line at the bottom.
source "$(dirname "$0")/lib/tmux_drive.bash"
make_fixture

# Checks every part's place on a W x H terminal.
check_layout() {
    local w=$1 h=$2
    local rows=$((h - 4))
    local trows=$((rows / 3))
    ((trows < 6)) && trows=6
    local device=$((rows - trows))
    local dw=$((w / 2 < 40 ? 40 : w / 2))
    local bottom=$((2 + device)) title=$((3 + device))
    local at="${w}x${h}"
    [[ $(tm display -p -t drive '#{window_width}x#{window_height}') == "$at" ]] || fail "$at: terminal size"
    # The status row: the ready mark and the spinner, nothing of the menu.
    [[ $(row 1) =~ ^-\>\ [-|/\\]$ ]] || fail "$at: top row '$(row 1)'"
    [[ $(row 2) =~ ^\ File\ \ Help\ *$ ]] || fail "$at: menu bar '$(row 2)'"
    local line
    line=$(row 3)
    [[ $line == *"Device 8"* ]] || fail "$at: device window title '$line'"
    # The title is centred over the device window's width.
    local before=${line%%Device 8*}
    ((${#before} >= (dw - 8) / 2 - 1 && ${#before} <= (dw - 8) / 2 + 1)) || fail "$at: title at ${#before}: '$line'"
    [[ $(row 4) == "│ C:/EMU/C64/DATA/"*"│" ]] || fail "$at: path '$(row 4)'"
    [[ $(row 5) == "│ DOS Directory"*"│" ]] || fail "$at: header '$(row 5)'"
    [[ $(row $((bottom - 1))) =~ ^│\ [0-9]+\ blocks\ free\.\ +│$ ]] || fail "$at: footer '$(row $((bottom - 1)))'"
    line=$(row "$bottom")
    [[ $line == └*┘* ]] || fail "$at: device window bottom '$line'"
    local frame=${line%%┘*}
    ((${#frame} + 1 == dw)) || fail "$at: device window $((${#frame} + 1)) wide, not $dw"
    local list
    list=$(screen | sed -n "6,$((bottom - 2))p")
    # The host's name follows where the window has room for it.
    grep -Eq '^│ [0-9]{1,5} +GAMES {13}DIR ( {4}|  games )' <<<"$list" || fail "$at: no GAMES line: $list"
    grep -Eq '^│ 1 {5}README\.TXT {8}PRG  ' <<<"$list" || fail "$at: no README.TXT line: $list"
    [[ $(row "$title") == *"Debug Terminal"* ]] || fail "$at: terminal title on row $title: '$(row "$title")'"
    line=$(row $((h - 2)))
    [[ $line == └*┘ && ${#line} == "$w" ]] || fail "$at: terminal bottom '$line'"
    [[ $(terminal_rows) == *"control socket: "* ]] || fail "$at: no log in the terminal"
    [[ $(row $((h - 1))) =~ ^\ *$ ]] || fail "$at: activity line '$(row $((h - 1)))'"
    [[ $(row "$h") == " Alt-X Exit  F1 Keys  F5 Re-read  F6 Window  F10 Menu"* ]] || fail "$at: key line '$(row "$h")'"
    screen | iconv -f UTF-8 -t UTF-8 >/dev/null || fail "$at: invalid UTF-8 on the screen"
}

for size in 80x24 100x30 160x45; do
    WIDTH=${size%x*} HEIGHT=${size#*x} start_drive
    wait_for 'blocks free.' || fail "$size: no footer"
    wait_for 'control socket also at' || fail "$size: no fixed socket name"
    sleep 0.3
    check_layout "${size%x*}" "${size#*x}"
    [[ $(cursor_row) == 6 ]] || fail "$size: the cursor is not on the first entry: '$(cursor_row)'"
    keys M-x
    [[ $(drive_status) == 0 ]] || fail "$size: exit status $(cat "$WORK/status" 2>/dev/null)"
done

# One drive through three sizes: each resize lays the window out anew.
WIDTH=80 HEIGHT=24 start_drive
wait_for 'blocks free.' || fail "no footer"
for size in 160x45 100x30 80x24; do
    tm resize-window -t drive -x "${size%x*}" -y "${size#*x}"
    sleep 1
    check_layout "${size%x*}" "${size#*x}"
done
keys M-x
[[ $(drive_status) == 0 ]] || fail "exit status $(cat "$WORK/status" 2>/dev/null)"
echo PASS
