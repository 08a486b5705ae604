#!/usr/bin/env bash
# A manual page that matches its program: every option the program's --help lists is in the
# page's SYNOPSIS and heads a paragraph of its OPTIONS, and the page renders without warnings.
# Usage: man_page_test.sh PROGRAM PAGE
set -euo pipefail
program=${1:?usage: $0 PROGRAM PAGE}
page=${2:?usage: $0 PROGRAM PAGE}
fail() {
    echo "FAIL: $(basename "$page"): $*" >&2
    exit 1
}

warnings=$(groff -ww -man -Tutf8 "$page" 2>&1 >/dev/null) || fail "groff failed: $warnings"
[[ -z $warnings ]] || fail "groff warns: $warnings"
# man formats for the reader's locale: UTF-8, or ASCII where it is C (as in a fresh chroot).
for locale in C.UTF-8 C; do
    warnings=$(LC_ALL=$locale MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null) ||
        fail "man failed in the $locale locale: $warnings"
    [[ -z $warnings ]] || fail "man warns in the $locale locale: $warnings"
done

# The page as a reader sees it, without emphasis; one section of it.
text=$(groff -man -Tutf8 -P -cbou "$page" 2>/dev/null)
section() { awk -v name="$1" '/^[A-Z][A-Z ]*$/ { on = ($0 == name) } on' <<<"$text"; }
synopsis=$(section SYNOPSIS)
options=$(section OPTIONS)

# Every option that starts a line of --help: "  --drive L=DIR   ...", "  -v, --verbose ...".
mapfile -t listed < <("$program" --help | grep -oE '^  -[-a-z0-9]+(, -[-a-z0-9]+)*' | grep -oE -- '-[-a-z0-9]+')
((${#listed[@]} > 0)) || fail "$program --help lists no options"
for option in "${listed[@]}"; do
    grep -qE -- "(^|[][ |])$option([][ =|]|$)" <<<"$synopsis" || fail "$option is not in the SYNOPSIS"
    # A paragraph tag sits at the left margin of the text, 7 columns in.
    grep -qE -- "^       (-[-a-z0-9]+, )*$option([ ,=[]|$)" <<<"$options" ||
        fail "$option heads no paragraph of OPTIONS"
done
echo "PASS: ${#listed[@]} options"
