#!/bin/sh
# SPDX-License-Identifier: MIT
# Installs the build into a fresh prefix and checks that the programs, the
# units, the manual pages and the documents are there, that every program
# answers --version, and that the pages render without warnings and without
# hyphenating a literal at 60, 80 and 120 columns.
# Usage: install_test.sh BUILD_DIRECTORY
set -eu
prefix="$(mktemp -d)"
trap 'rm -rf "$prefix"' EXIT
cmake --install "$1" --prefix "$prefix" >/dev/null
for f in bin/brennik bin/brennik-view bin/brennik-mkuserdat bin/brennik-event \
    lib/systemd/system/brennik@.service lib/systemd/system/brennik@.timer \
    share/man/man1/brennik.1.gz share/man/man1/brennik-view.1.gz share/man/man1/brennik-event.1.gz \
    share/man/man1/brennik-mkuserdat.1.gz share/man/man5/brennik.ctl.5.gz \
    share/doc/brennik/README share/doc/brennik/copyright share/doc/brennik/changelog.gz \
    share/doc/brennik/examples/crontab share/doc/brennik/examples/BRENNIK.CTL \
    share/doc/brennik/examples/MONTH.CTL share/doc/brennik/rankings.schema.json; do
    [ -e "$prefix/$f" ] || { echo "not installed: $f"; exit 1; }
done
for program in brennik brennik-view brennik-mkuserdat brennik-event; do
    "$prefix/bin/$program" --version | grep -q "^$program 3\.0$" || { echo "$program --version"; exit 1; }
done
(cd "$prefix" && "$prefix/bin/brennik" -? >/dev/null 2>&1) && { echo "brennik -? without USER.DAT must fail"; exit 1; }
if ! command -v man >/dev/null; then echo "man is not installed: pages not rendered"; exit 77; fi
for file in "$prefix"/share/man/man1/*.gz "$prefix"/share/man/man5/*.gz; do
    page="$(basename "$file" .gz)"
    out="$(MANWIDTH=80 man --warnings -l "$file" 2>&1 >/dev/null)"
    [ -z "$out" ] || { echo "$page: $out"; exit 1; }
    MANWIDTH=80 man -l "$file" | grep -q "SEE ALSO" || { echo "$page renders without SEE ALSO"; exit 1; }
    # Literals (messages, keywords) must come out whole: no word is hyphenated
    # at the end of a line, whatever the width.
    for width in 60 80 120; do
        cut="$(MANWIDTH=$width man -l "$file" 2>/dev/null | grep -E '(‐|-)$' || true)"
        [ -z "$cut" ] || { echo "$page at $width columns hyphenates: $cut"; exit 1; }
    done
    synopsis="$(MANWIDTH=80 man -l "$file" 2>/dev/null | sed -n '/^SYNOPSIS/{n;p;}')"
    case "$synopsis" in *"]  "*) echo "$page: a double space in the synopsis: $synopsis"; exit 1;; esac
done
echo "installed and rendered"
