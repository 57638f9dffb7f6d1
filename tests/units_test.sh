#!/bin/sh
# SPDX-License-Identifier: MIT
# The template units as installed: systemd-analyze accepts them (an instance
# of each, for the board in /srv/bbs), and rates the service's exposure at
# 1.0 or lower. The units' ExecStart names /usr/bin; the copies checked here
# name the installed prefix instead, so that the check needs no install in
# /usr. Usage: units_test.sh BUILD_DIRECTORY
set -eu
if ! command -v systemd-analyze >/dev/null; then echo "systemd-analyze is not installed (Debian's systemd)"; exit 77; fi
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cmake --install "$1" --prefix "$work/prefix" >/dev/null
mkdir "$work/units"
for unit in service timer; do
    sed "s#/usr/bin/brennik-event#$work/prefix/bin/brennik-event#" \
        "$work/prefix/lib/systemd/system/brennik@.$unit" >"$work/units/brennik@srv-bbs.$unit"
done
MANPATH="$work/prefix/share/man" systemd-analyze verify "$work/units/brennik@srv-bbs.service" \
    "$work/units/brennik@srv-bbs.timer"
rating="$(systemd-analyze security --offline=true "$work/units/brennik@srv-bbs.service" 2>&1 |
    sed -n 's/.*Overall exposure level for [^:]*: \([0-9.]*\).*/\1/p')"
echo "exposure: ${rating:-none}"
[ -n "$rating" ] && awk -v r="$rating" 'BEGIN { exit !(r <= 1.0) }' || { echo "the service rates $rating"; exit 1; }
