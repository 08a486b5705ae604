#!/usr/bin/env bash
# Seeds for bus_input_fuzz: names of LOAD and OPEN, text commands and binary ones.
set -euo pipefail
out=$1
printf '$0:G*=P' >"$out/directory"
printf '@0:GAME,S,W' >"$out/replace"
printf 'CD//C:/GAMES/DISK.D64/\r' >"$out/cd"
printf 'S0:G*,0:NOTES' >"$out/scratch"
printf 'R:NEW=OLD' >"$out/rename"
printf 'M-W\x00\x05\x03\xa9\x00\x60\r' >"$out/memory-write"
printf 'M-R\xfe\xff\x02' >"$out/memory-read"
printf 'M-E\x00\x05' >"$out/memory-execute"
printf 'U1: 2 0 18 0\r' >"$out/user1"
printf 'B-P:2,144' >"$out/block-pointer"
printf 'UI-' >"$out/reset"
