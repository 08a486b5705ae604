#!/usr/bin/env bash
# Seeds for lnx_fuzz: an archive made by cbmconvert, its last member not padded.
set -euo pipefail
out=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
head -c 3000 /dev/urandom >game.prg
head -c 5 /dev/urandom >note.seq
head -c 300 /dev/urandom >data.rel
: >empty.prg
head -c 7 /dev/urandom >tail.prg
cbmconvert -v0 -L "$out/archive" -n game.prg note.seq data.rel empty.prg tail.prg >/dev/null 2>&1
