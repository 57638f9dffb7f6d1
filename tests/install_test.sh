#!/bin/sh
# Installs the build into a fresh prefix and checks the programs and manual
# pages are there and that the pages render without warnings.
# Usage: install_test.sh BUILD_DIRECTORY
set -eu
prefix="$(mktemp -d)"
trap 'rm -rf "$prefix"' EXIT
cmake --install "$1" --prefix "$prefix" >/dev/null
for f in bin/brennik bin/brennik-view share/man/man1/brennik.1.gz share/man/man1/brennik-view.1.gz \
    share/doc/brennik/copyright share/doc/brennik/changelog.gz share/doc/brennik/examples/brennik-event \
    share/doc/brennik/examples/crontab share/doc/brennik/examples/brennik.service \
    share/doc/brennik/examples/brennik.timer share/doc/brennik/examples/BRENNIK.CTL; do
    [ -e "$prefix/$f" ] || { echo "not installed: $f"; exit 1; }
done
"$prefix/bin/brennik" -? >/dev/null 2>&1 && { echo "brennik -? without USER.DAT must fail"; exit 1; }
if ! command -v man >/dev/null; then echo "man is not installed: pages not rendered"; exit 77; fi
for page in brennik brennik-view; do
    file="$prefix/share/man/man1/$page.1.gz"
    out="$(MANWIDTH=80 man --warnings -l "$file" 2>&1 >/dev/null)"
    [ -z "$out" ] || { echo "$page.1: $out"; exit 1; }
    MANWIDTH=80 man -l "$file" | grep -q "SYNOPSIS" || { echo "$page.1 renders empty"; exit 1; }
    # Literals (messages, keywords) must come out whole: no word is hyphenated
    # at the end of a line, whatever the width.
    for width in 60 80 120; do
        cut="$(MANWIDTH=$width man -l "$file" 2>/dev/null | grep -E '(‐|-)$' || true)"
        [ -z "$cut" ] || { echo "$page.1 at $width columns hyphenates: $cut"; exit 1; }
    done
    synopsis="$(MANWIDTH=80 man -l "$file" 2>/dev/null | sed -n '/^SYNOPSIS/{n;p;}')"
    case "$synopsis" in *"]  "*) echo "$page.1: a double space in the synopsis: $synopsis"; exit 1;; esac
done
echo "installed and rendered"
