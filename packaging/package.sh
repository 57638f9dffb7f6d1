#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Makes the Debian source package and the .deb with dpkg-buildpackage, as
# Debian builds its own (debian/: debhelper with CMake), from a copy of the
# tree's files in the given directory, where the results land too. The time
# of every file is the changelog's (SOURCE_DATE_EPOCH), the build directory
# is mapped out of the programs, so two builds of one tree give the same
# .deb byte for byte, whatever the directory, umask, time zone, locale or hour.
# Prints the .deb's path last.
# Usage: packaging/package.sh OUTPUT_DIRECTORY
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
mkdir -p "$1"
out="$(cd "$1" && pwd)"
export LC_ALL=C TZ=UTC
umask 022

source="$out/brennik"
rm -rf "$source"
"$top/packaging/copy-tree.sh" "$source"

(cd "$source" && dpkg-buildpackage -uc -us >"$out/dpkg-buildpackage.log" 2>&1) ||
    { tail -n 40 "$out/dpkg-buildpackage.log"; exit 1; }
version="$(dpkg-parsechangelog -l "$source/debian/changelog" -S Version)"
echo "$out/brennik_${version}_$(dpkg --print-architecture).deb"
