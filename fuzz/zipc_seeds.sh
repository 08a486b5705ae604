#!/usr/bin/env bash
# Seeds for zipc_fuzz: the four files of a set that disk2zip packed from a cc1541 disk
# holding stored (noise), run-coded and filled sectors.
set -euo pipefail
out=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
head -c 20000 /dev/urandom >"$work/a"
for ((i = 0; i < 500; i++)); do echo 'LINE OF TEXT'; done >"$work/b"
head -c 9 /dev/urandom >"$work/c"
cc1541 -q -n seed -i "zc 2a" -f noise -w "$work/a" -f text -T SEQ -w "$work/b" -f tiny -P -w "$work/c" \
  "$work/disk.d64" >/dev/null
(cd "$work" && disk2zip disk.d64 set)
for n in 1 2 3 4; do cp "$work/$n!set" "$out/part$n"; done
