#!/usr/bin/env bash
# Names as the C64 shows them. The list gives each entry's C64 name, the one the C64 types:
# the PETSCII form of a host name (what a C64 cannot type as "?"), so that nothing of a
# host name drives the terminal, and a disk image's names in the C64's character set, every
# byte a character of its own: a shifted letter as the graphics character (C1h the spade),
# a zero byte as a reversed @. Alt-C switches to the lower/upper case set and back. A wide
# window shows the host's names whole beside the C64 names; the path line shows the levels
# entered.
source "$(dirname "$0")/lib/tmux_drive.bash"
make_fixture
data="$WORK/c/emu/c64/data"
printf '\001\010' >"$data/ünïcödé.prg"
printf '\001\010' >"$data/$(printf 'bad\377\033[2Jname')"
printf '\001\010' >"$data/twenty-chars-name-xy.prg"
# A disk with HELLO, a name that begins with a shifted A and one with a zero byte in front.
printf '\001\010\014\010\012\000\231\042HI\042\000\000\000' >"$WORK/hi.prg"
cc1541 -q -n "NAMES" -i "01" -f "hello" -w "$WORK/hi.prg" -f "$(printf '\301')spade" -w "$WORK/hi.prg" \
    -f "aspade" -w "$WORK/hi.prg" -f "zero" -w "$WORK/hi.prg" "$data/names.d64" >/dev/null 2>&1 ||
    cc1541 -n "NAMES" -i "01" -f "hello" -w "$WORK/hi.prg" -f "$(printf '\301')spade" -w "$WORK/hi.prg" \
        -f "aspade" -w "$WORK/hi.prg" -f "zero" -w "$WORK/hi.prg" "$data/names.d64" >/dev/null
# The fourth entry of the first directory sector (track 18, sector 1): its first name byte.
printf '\000' | dd of="$data/names.d64" bs=1 seek=$((0x16600 + 3 * 32 + 5)) conv=notrunc status=none
start_drive
wait_for 'blocks free.' || fail "no footer"

list=$(device_rows)
grep -q '│ 1     ?N?C?D?\.PRG       PRG  ' <<<"$list" || fail "UTF-8 host name: $list"
grep -q '│ 1     BAD??\[2JNAME      PRG  ' <<<"$list" || fail "invalid host name: $list"
grep -q '│ 1     TWENTY-CHARS-NAM  PRG  ' <<<"$list" || fail "long host name: $list"
[[ $list != *twenty* ]] || fail "host names beside the C64 names in a narrow window: $list"
[[ $(row 1) =~ ^-\>\ [-|/\\]$ ]] || fail "the screen was driven by a name: '$(row 1)'"

cursor_to NAMES.D64
keys Right
wait_for 'HELLO' || fail "the disk image was not entered"
list=$(device_rows)
grep -q '│ 1     HELLO             PRG  ' <<<"$list" || fail "PETSCII name: $list"
grep -q '│ 1     ♠SPADE            PRG  ' <<<"$list" || fail "a shifted letter in front: $list"
grep -q '│ 1     ASPADE            PRG  ' <<<"$list" || fail "the capital in front: $list"
grep -q '│ 1     @ERO              PRG  ' <<<"$list" || fail "a zero byte in front: $list"
# The zero byte's @ is reversed, the rest of the name is not.
screen_colours | grep -aq $'\033\[7m@\033\[0m[^ ]*ERO' || fail "the zero byte is not reversed: $(screen_colours | grep -a ERO)"
[[ $(row 4) == "│ C:/EMU/C64/DATA/NAMES.D64/ "* ]] || fail "path in the image: $(row 4)"
# The other character set: unshifted letters small, shifted ones capitals.
keys M-c
wait_for 'Aspade' || fail "Alt-C did not switch to the lower/upper case set: $(device_rows)"
list=$(device_rows)
grep -q '│ 1     hello             PRG  ' <<<"$list" || fail "lower/upper case set: $list"
grep -q '│ 1     aspade            PRG  ' <<<"$list" || fail "lower/upper case set: $list"
wait_for "lower/upper case set" 25 24 || fail "the activity line does not say the set: $(row 24)"
keys M-c
wait_for '♠SPADE' || fail "Alt-C did not switch back"
screen | iconv -f UTF-8 -t UTF-8 >/dev/null || fail "invalid UTF-8 on the screen"
keys M-x
[[ $(drive_status) == 0 ]] || fail "exit status $(cat "$WORK/status" 2>/dev/null)"

# A wide window: the host's names whole beside the C64 names.
WIDTH=160 HEIGHT=45 start_drive
wait_for 'blocks free.' || fail "no footer in the wide window"
list=$(device_rows)
grep -q '│ 1     TWENTY-CHARS-NAM  PRG   twenty-chars-name-xy\.prg  ' <<<"$list" || fail "wide: $list"
grep -q '│ 1     ?N?C?D?\.PRG       PRG   ünïcödé\.prg  ' <<<"$list" || fail "wide: $list"
grep -q '│ 1     BAD??\[2JNAME      PRG   bad��\[2Jname  ' <<<"$list" || fail "wide: $list"
keys M-x
[[ $(drive_status) == 0 ]] || fail "exit status $(cat "$WORK/status" 2>/dev/null)"
echo PASS
