#!/usr/bin/env bash
# Seeds for control_fuzz: a request of each step kind and an answer, as the wire carries them.
set -euo pipefail
out=$1
printf 'IECDRIVE-C64 1\nstep load 8 0 -1 1\n$end\n' >"$out/list"
printf 'IECDRIVE-C64 1\nstep open 8 15 -1 1\nIstep close 8 15 -1 0\nend\n' >"$out/cmd"
printf 'IECDRIVE-C64 1\nstep print 4 7 -1 5\nHELLOstep input 8 15 -1 0\nstep load 8 0 300 4\nGAMEend\n' >"$out/steps"
printf 'IECDRIVE-C64-RESULT 2\noutcome ok 64 5 900 0\nbytes 4\n\x01\x08\x00\x00message 0\nhang 0\nstatus 3\n-> step 64 4\nend\n' >"$out/answer"
