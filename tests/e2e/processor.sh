#!/usr/bin/env bash
# The windowed drive on a simulated bus leaves the processor alone: no real-time scheduling,
# no locked memory, even when started as root; --cpu asks for them as on a real port.
source "$(dirname "$0")/lib/tmux_drive.bash"
make_fixture

# The scheduling policy of a process (0 SCHED_OTHER, 1 SCHED_FIFO) and its locked memory in kB.
policy() { sed 's/.*) //' "/proc/$1/stat" | awk '{print $39}'; }
locked_kb() { awk '/^VmLck:/ {print $2}' "/proc/$1/status"; }

start_drive
pid=$(drive_pid)
[[ $(policy "$pid") == 0 ]] || fail "the simulated drive took scheduling policy $(policy "$pid")"
[[ $(locked_kb "$pid") == 0 ]] || fail "the simulated drive locked $(locked_kb "$pid") kB"
! grep -q "locking memory" "$WORK/drive.log" || fail "the simulated drive asked to lock its memory"
keys M-x
[[ $(drive_status) == 0 ]] || fail "exit status $(drive_status)"

if [[ $(id -u) == 0 ]]; then
    DRIVE_OPTIONS="--cpu 0" start_drive
    pid=$(drive_pid)
    [[ $(policy "$pid") == 1 ]] || fail "with --cpu the drive did not take SCHED_FIFO: $(policy "$pid")"
    # Whether it gets the memory depends on the build (a sanitizer's shadow cannot be locked).
    grep -q "locking memory: " "$WORK/drive.log" || fail "with --cpu the drive did not ask to lock its memory"
    grep -q "pinning to CPU 0" "$WORK/drive.log" || fail "the log does not say where the drive is pinned"
    keys M-x
    [[ $(drive_status) == 0 ]] || fail "exit status $(drive_status)"
fi
echo PASS
