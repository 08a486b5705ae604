#!/usr/bin/env bash
# The drive on a busy PC, in real time: while the virtual C64 loads and writes through the
# control socket, the drive's process is stopped at random moments for 0.05 to 3 ms, which the
# paced simulation charges to the drive as a preempted drive loses it on a real PC. Loads may
# fail, but none may freeze the C64, and none may end in READY. without the file unless the
# drive said why. A SAVE or a sequential file either arrives byte for byte with 00, OK, or
# ends with an error and a whole file (the old one, as a rule): never part of it with OK.
source "$(dirname "$0")/lib/tmux_drive.bash"
make_fixture
head -c 400 /dev/urandom >"$WORK/c/emu/c64/data/stall.prg"
head -c 60 /dev/urandom >"$WORK/new.prg"

# The windowed drive: its simulation runs on real time. It writes to C:, which a drive started
# as root does only as another user.
options="--write C"
if ((EUID == 0)); then
    chmod 711 "$WORK"
    chown -R nobody "$WORK/c" "$WORK/tmp" "$WORK/run"
    options+=" --user nobody"
fi
DRIVE_OPTIONS=$options start_drive
drive=$(drive_pid)
socket=$(control_socket) || fail "no control socket"

# Stops the drive now and then, with fixed seeds so that a failure can be looked at again.
stopper() {
    local stalls=(0.00005 0.0001 0.0002 0.0003 0.0005 0.0008 0.0012 0.002 0.003)
    RANDOM=13
    exec 3<> <(:)  # read -t on a pipe that never delivers: a sleep without a fork
    while kill -0 "$drive" 2>/dev/null; do
        read -r -t "0.0$((RANDOM % 40 + 10))" -u 3 || true
        kill -STOP "$drive" 2>/dev/null || return 0
        read -r -t "${stalls[RANDOM % ${#stalls[@]}]}" -u 3 || true
        kill -CONT "$drive" 2>/dev/null || return 0
    done
}
stopper &
stopping=$!
trap 'kill "$stopping" 2>/dev/null || true; wait "$stopping" 2>/dev/null || true; kill -CONT "$drive" 2>/dev/null || true; cleanup' EXIT

exact=0 reported=0 frozen=0 unreported=0
for ((n = 1; n <= ${LOADS:-40}; n++)); do
    seen=$(wc -c <"$WORK/drive.log")
    rm -f "$WORK/loaded"
    "$BIN/iecdrive-c64" --connect "$socket" load STALL.PRG -o "$WORK/loaded" 2>"$WORK/c64.err" || true
    if grep -q "the C64 hangs" "$WORK/c64.err"; then
        frozen=$((frozen + 1))
        echo "load $n froze the C64: $(cat "$WORK/c64.err")" >&2
    elif cmp -s "$WORK/loaded" "$WORK/c/emu/c64/data/stall.prg"; then
        # A failure after the data (an UNTALK the drive missed) shows the user nothing.
        exact=$((exact + 1))
    elif grep -q '^?.*  ERROR$' "$WORK/c64.err" || drive_was_late "$seen"; then
        reported=$((reported + 1))
    else
        unreported=$((unreported + 1))
        echo "load $n came out wrong without a word: $(cat "$WORK/c64.err")" >&2
    fi
done
echo "stalls: $((n - 1)) loads: exact $exact, reported $reported, frozen $frozen, unreported $unreported"
((frozen == 0)) || fail "$frozen loads froze the C64"
((unreported == 0)) || fail "$unreported loads went wrong unreported"
((exact > 0)) || fail "no load came through"

# Each write replaces an old file of that name. Its bits cross the bus at the C64's pace, so
# that a stall inside any of them loses the file: small ones come through now and then.
data="$WORK/c/emu/c64/data"
written=0 refused=0 lost=0
for ((n = 1; n <= ${WRITES:-16}; n++)); do
    if ((n % 2)); then command=save name=SAVED host=saved; else command=write name=NOTES host=notes; fi
    echo "the old file before write $n" >"$data/$host"
    cp "$data/$host" "$WORK/before"
    status=0
    "$BIN/iecdrive-c64" --connect "$socket" "$command" "@0:$name" "$WORK/new.prg" >"$WORK/status.out" 2>"$WORK/c64.err" ||
        status=$?
    if grep -q "the C64 hangs" "$WORK/c64.err"; then
        lost=$((lost + 1))
        echo "$command $n froze the C64: $(cat "$WORK/c64.err")" >&2
    elif ((status == 0)) && cmp -s "$data/$host" "$WORK/new.prg"; then
        written=$((written + 1))
    elif ((status != 0)) && { cmp -s "$data/$host" "$WORK/before" || cmp -s "$data/$host" "$WORK/new.prg"; }; then
        # Refused with the old file kept, or whole though the status read after it failed.
        refused=$((refused + 1))
    else
        lost=$((lost + 1))
        echo "$command $n: exit $status, $(wc -c <"$data/$host" 2>/dev/null || echo no) bytes on the host: $(cat "$WORK/status.out" "$WORK/c64.err")" >&2
    fi
    # The next write starts from a clean status whatever became of this one.
    "$BIN/iecdrive-c64" --connect "$socket" status >/dev/null 2>&1 || true
done
echo "stalls: $((n - 1)) writes: exact $written, reported $refused, lost or cut short $lost"
((lost == 0)) || fail "$lost writes were lost, cut short or froze the C64"
echo PASS
