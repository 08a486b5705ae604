#!/usr/bin/env bash
# Seeds for d64_fuzz: a disk made by cc1541, cut into the fuzzer's track order (18, 17, 19, ...).
set -euo pipefail
out=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
head -c 3000 /dev/urandom >"$work/a"
head -c 254 /dev/urandom >"$work/b"
head -c 9 /dev/urandom >"$work/c"
cc1541 -q -m -n seed -i "id 2a" -f game -w "$work/a" -f full -P -w "$work/b" -f notes -T SEQ -w "$work/c" \
  -f open -O -w "$work/c" -f gone -T DEL -w "$work/c" "$work/disk.d64" >/dev/null
sectors() { if (($1 <= 17)); then echo 21; elif (($1 <= 24)); then echo 19; elif (($1 <= 30)); then echo 18; else echo 17; fi; }
first() { local t i=0; for ((t = 1; t < $1; t++)); do i=$((i + $(sectors "$t"))); done; echo "$i"; }
for t in 18 17 19 16 20; do
  dd if="$work/disk.d64" bs=256 skip="$(first "$t")" count="$(sectors "$t")" status=none
done >"$out/disk"
