#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Makes the Debian package from a Release build: installs it into a staging
# tree, strips the programs, gives every file a fixed mode, owner and time
# (the last commit's, SOURCE_DATE_EPOCH), and builds the .deb with dpkg-deb,
# so that two builds of one commit give the same package byte for byte,
# whatever the directory, umask, time zone, locale or hour.
# Usage: tools/package.sh BUILD_DIRECTORY
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "$1" && pwd)"
export LC_ALL=C TZ=UTC
umask 022
if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
    SOURCE_DATE_EPOCH="$(git -C "$top" log -1 --format=%ct 2>/dev/null || echo 0)"
fi
export SOURCE_DATE_EPOCH

stage="$build/stage"
rm -rf "$stage"
DESTDIR="$stage" cmake --install "$build" --prefix /usr >/dev/null
for program in "$stage"/usr/bin/*; do
    if [ "$(head -c 4 "$program")" = "$(printf '\177ELF')" ]; then
        strip --strip-unneeded --remove-section=.comment --remove-section=.note "$program"
    fi
done
find "$stage" -type d -exec chmod 0755 {} +
find "$stage" -type f -exec chmod 0644 {} +
chmod 0755 "$stage"/usr/bin/*

version="$(sed -n 's/^project(brennik VERSION \([0-9.]*\).*/\1/p' "$top/CMakeLists.txt")"
architecture="$(dpkg --print-architecture)"
# dpkg-shlibdeps asks for a debian/control beside it; an empty one will do.
shlibs="$(cd "$build" && mkdir -p shlibdeps/debian && : >shlibdeps/debian/control && cd shlibdeps &&
    dpkg-shlibdeps -O "$stage"/usr/bin/brennik "$stage"/usr/bin/brennik-view "$stage"/usr/bin/brennik-mkuserdat |
    sed -n 's/^shlibs:Depends=//p')"
installed="$(du -k -s --apparent-size "$stage" | cut -f1)"

mkdir -p "$stage/DEBIAN"
cat >"$stage/DEBIAN/control" <<CONTROL
Package: brennik
Version: $version
Architecture: $architecture
Maintainer: The Brennik authors <brennik@invalid.example>
Installed-Size: $installed
Depends: $shlibs
Section: utils
Priority: optional
Homepage: https://brennik.invalid.example/
Description: top-users bulletin generator for Opus CBCS boards
 Brennik reads the user file USER.DAT of an Opus CBCS bulletin board, read
 only and without a lock while the board runs, ranks the users by calls,
 kilobytes downloaded and kilobytes uploaded, and publishes the rankings as
 one framed top-users bulletin in plain text, ANSI colour and AVATAR colour.
 .
 brennik-event runs it as the board's nightly event from cron or from the
 template systemd units; brennik-view shows the bulletins in a terminal or
 as a web page; brennik-mkuserdat makes a user file from a description.
CONTROL
(cd "$stage" && find usr -type f | sort | xargs md5sum) >"$stage/DEBIAN/md5sums"
chmod 0644 "$stage/DEBIAN/control" "$stage/DEBIAN/md5sums"
find "$stage" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +

deb="$build/brennik_${version}_${architecture}.deb"
rm -f "$deb"
dpkg-deb --root-owner-group -Zxz --build "$stage" "$deb" >/dev/null
echo "$deb"
