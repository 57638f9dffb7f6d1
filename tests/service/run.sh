#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The nightly event under the real service manager: a fresh Debian 12 root
# (mmdebstrap), booted with systemd-nspawn, in which check.sh installs the
# package, sets up boards as a SysOp would and runs the units. The
# container's exit status is the number of checks that failed.
#
#   tests/service/run.sh [--required] PACKAGE.deb
#
# Where the host cannot make or boot such a container, the run is skipped
# (status 77) with the reason, or fails with --required (CI).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
required=false
if [ "${1:-}" = --required ]; then required=true; shift; fi
[ $# = 1 ] || { echo "usage: run.sh [--required] PACKAGE.deb" >&2; exit 2; }
deb="$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"

cannot() {
    echo "the service manager cannot be tried here: $*"
    if $required; then exit 1; fi
    exit 77
}
[ "$(id -u)" = 0 ] || cannot "booting a container needs root"
command -v mmdebstrap >/dev/null || cannot "no mmdebstrap (Debian's mmdebstrap)"
command -v systemd-nspawn >/dev/null || cannot "no systemd-nspawn (Debian's systemd-container)"
[ -f "$deb" ] || { echo "no package $deb" >&2; exit 2; }

root="$(mktemp -d /var/tmp/brennik-service.XXXXXX)"
trap 'rm -rf --one-file-system "$root"' EXIT
if ! mmdebstrap --quiet --variant=apt --include=systemd,systemd-sysv,dbus,passwd,procps bookworm "$root/fs" \
    http://deb.debian.org/debian >"$root/mmdebstrap.log" 2>&1; then
    tail -n 5 "$root/mmdebstrap.log"
    cannot "mmdebstrap could not make a Debian 12 root"
fi

mkdir -p "$root/fs/ci"
cp "$deb" "$root/fs/ci/brennik.deb"
cp "$here/check.sh" "$root/fs/ci/check.sh"
chmod 0755 "$root/fs/ci/check.sh"
# The checks start once the system is up, and end the container with their
# count of failures.
cat >"$root/fs/etc/systemd/system/brennik-ci.service" <<'UNIT'
[Unit]
Description=Checks of the brennik package under systemd
[Service]
Type=simple
ExecStart=/bin/sh -c '/ci/check.sh >/ci/result 2>&1; systemctl exit $?'
[Install]
WantedBy=multi-user.target
UNIT
ln -s /etc/systemd/system/brennik-ci.service "$root/fs/etc/systemd/system/multi-user.target.wants/brennik-ci.service"

# systemd-nspawn's own filter refuses Landlock; a real host does not. No
# machined or bus on the host is needed.
status=0
timeout 600 systemd-nspawn --quiet --boot --directory="$root/fs" --register=no --keep-unit \
    --system-call-filter='landlock_create_ruleset landlock_add_rule landlock_restrict_self' \
    >"$root/boot.log" 2>&1 || status=$?
if [ ! -f "$root/fs/ci/result" ]; then
    tail -n 20 "$root/boot.log"
    cannot "the container did not boot (status $status)"
fi
cat "$root/fs/ci/result"
if [ "$status" != 0 ]; then
    echo "the service manager's checks: $status failed"
    exit 1
fi
echo "the service manager's checks: all passed"
