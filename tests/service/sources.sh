#!/bin/sh
# SPDX-License-Identifier: MIT
# The host's own Debian sources as an apt sources file (deb822) for a release
# of Debian, on standard output: each archive the host's apt takes its
# Debian packages from (a local mirror, a proxy or the project's own), with
# the host's suites (bookworm, bookworm-updates, bookworm-security) named
# for the release asked for (trixie, trixie-updates, trixie-security). For
# mmdebstrap, which takes such a file in place of a mirror; apt must have
# read its lists (apt-get update).
#
#   tests/service/sources.sh RELEASE
set -eu
[ $# = 1 ] || { echo "usage: sources.sh RELEASE" >&2; exit 2; }
host=$(. /etc/os-release && printf '%s' "${VERSION_CODENAME:-}")
[ -n "$host" ] || { echo "the host names no release of its own (/etc/os-release)" >&2; exit 1; }
sources=$(apt-get indextargets --format '$(TARGET_OF) $(ORIGIN) $(REPO_URI) $(RELEASE)' 'Created-By: Packages' |
    awk -v host="$host" -v release="$1" '
        $1 == "deb" && $2 == "Debian" && index($4, host) == 1 {
            suite = release substr($4, length(host) + 1)
            if (!(($3, suite) in seen)) {
                seen[$3, suite] = 1
                printf "Types: deb\nURIs: %s\nSuites: %s\nComponents: main\n\n", $3, suite
            }
        }')
[ -n "$sources" ] || { echo "the host's apt has no Debian source of $host (apt-get update reads them)" >&2; exit 1; }
printf '%s\n' "$sources"
