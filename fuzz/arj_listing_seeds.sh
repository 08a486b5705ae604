#!/usr/bin/env bash
# Seeds for arj_listing_fuzz: the listing of an archive made by arj, with a name too long
# for its column, one with blanks and one like a switch.
set -euo pipefail
out=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
: >e0
head -c 254 /dev/urandom >b254
echo hi >'with blank.txt'
echo x >'A B.TXT'
echo o >-x
arj a -y seed.arj -- e0 b254 'with blank.txt' 'A B.TXT' -x >/dev/null
arj l seed.arj >"$out/listing"
