#!/usr/bin/env bash
# Seeds for archives_fuzz: small LHA, tar and ZIP archives made by their tools, with a
# nested directory and a member that tar stores as a hard link.
set -euo pipefail
out=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
mkdir -p sub/deep
: >e0
head -c 300 /dev/urandom >b300
echo nested >sub/deep/n.txt
lha aq "$out/lha" e0 b300 sub
tar cf "$out/tar" e0 b300 sub/deep/n.txt sub
zip -q -r seed.zip e0 b300 sub && mv seed.zip "$out/zip"
