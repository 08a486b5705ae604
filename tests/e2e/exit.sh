#!/usr/bin/env bash
# Every way out ends with status 0 and leaves nothing behind: Alt-X, File/Exit, Ctrl-C, Esc
# twice, and every signal that would end it at once. The terminal is restored (no alternate
# screen) with the cursor at the start of a free line below the start-up lines, where the
# shell's prompt goes; the control socket and every temporary file are gone.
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
        wait_for 'Exit' || fail "the File menu did not open"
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
echo PASS
