#!/usr/bin/env bash
# Seeds for t64_fuzz: a container of two programs, built byte by byte (no tool writes T64).
set -euo pipefail
out=$1
{
  printf 'C64S tape image file'; head -c 12 /dev/zero
  printf '\x00\x01\x02\x00\x02\x00\x00\x00'; printf 'SEED TAPE               '
  printf '\x01\x82\x01\x08\x11\x08\x00\x00\xa0\x00\x00\x00\x00\x00\x00\x00GAME            '
  printf '\x03\x82\x00\xc0\x05\xc0\x00\x00\xb0\x00\x00\x00\x00\x00\x00\x00DATA            '
  head -c 21 /dev/urandom
} >"$out/tape"
