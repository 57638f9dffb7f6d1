#!/bin/sh
# SPDX-License-Identifier: MIT
# The record builder's manual page as a reader finds it: rendered by man,
# with the sections a reader looks for, and its EXAMPLES run as written. The
# examples' indented blocks are one shell script, run in order in a fresh
# directory with the build's programs first on the PATH; every command must
# succeed.
# Usage: mkuserdat_manual_test.sh BUILD_DIRECTORY PAGE
set -eu
if ! command -v man >/dev/null; then echo "man is not installed (Debian's man-db): the page is not rendered"; exit 77; fi
build="$1"
page="$2"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
MANWIDTH=100 LC_ALL=C.UTF-8 man -l "$page" >"$work/page.txt" 2>/dev/null
for section in SYNOPSIS DESCRIPTION OPTIONS "EXIT STATUS" DIAGNOSTICS FILES EXAMPLES "SEE ALSO"; do
    grep -qx "$section" "$work/page.txt" || { echo "the page has no $section"; exit 1; }
done
# The prose of a section is indented by 7 columns, a block of it by 14.
sed -n '/^EXAMPLES$/,/^[A-Z]/p' "$work/page.txt" | sed -n 's/^              //p' >"$work/examples.sh"
grep -q '^brennik-mkuserdat ' "$work/examples.sh" || { echo "no example runs brennik-mkuserdat"; exit 1; }
mkdir "$work/board"
if ! (cd "$work/board" && PATH="$build:$build/tools:$PATH" sh -eux "$work/examples.sh") >"$work/log" 2>&1; then
    cat "$work/log"
    echo "an example of the page failed"
    exit 1
fi
echo "the examples ran: $(grep -c . "$work/examples.sh") lines"
