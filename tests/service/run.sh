#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The nightly event under the real service manager, on each release of
# Debian named (Debian 12 and 13 unless told): a fresh root of that release
# (mmdebstrap, from the host's own apt sources), the package built there by
# that release's own tools (packaging/package.sh, so its debhelper, its flags
# and its unit directory), then the root booted with systemd-nspawn, in
# which check.sh installs the package, sets up boards as a SysOp would and
# runs the units. The container's exit status is the number of checks that
# failed.
#
#   tests/service/run.sh [--required] [RELEASE...]
#
# Where the host cannot make or boot such a container, the run is skipped
# (status 77) with the reason, or fails with --required (CI).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
top="$(cd "$here/../.." && pwd)"
required=false
if [ "${1:-}" = --required ]; then required=true; shift; fi
[ $# -gt 0 ] || set -- bookworm trixie

cannot() {
    echo "the service manager cannot be tried here: $*"
    if $required; then exit 1; fi
    exit 77
}
[ "$(id -u)" = 0 ] || cannot "booting a container needs root"
command -v mmdebstrap >/dev/null || cannot "no mmdebstrap (Debian's mmdebstrap)"
command -v systemd-nspawn >/dev/null || cannot "no systemd-nspawn (Debian's systemd-container)"

# The tree's own files, as the package is built from them.
copy_tree() { "$top/packaging/copy-tree.sh" "$1"; }  # copy_tree DIRECTORY

# A release's root with what the package's build and the checks need.
make_root() {  # make_root RELEASE DIRECTORY
    local packages=systemd,systemd-sysv,dbus,passwd,procps,build-essential,cmake,pkgconf,libseccomp-dev,zlib1g-dev,debhelper
    # From Debian 13 on, systemd's pkg-config file (the units' directory) is systemd-dev's.
    [ "$1" = bookworm ] || packages="$packages,systemd-dev"
    # The host's proxy too, where its apt has one.
    local proxy=
    eval "$(apt-config shell proxy Acquire::http::Proxy)"
    "$here/sources.sh" "$1" >"$2.sources" || return 1
    # A download that fails for a moment is tried again, not the whole root.
    mmdebstrap --quiet --variant=apt --include="$packages" --aptopt='Acquire::Retries "5"' \
        ${proxy:+--aptopt="Acquire::http::Proxy \"$proxy\""} "$1" "$2" "$2.sources"
}

# A root of the release, the package built in it, booted, checked. The
# number of checks that failed is the status.
try_release() {  # try_release RELEASE WORK
    local release=$1 work=$2
    echo "== Debian $release"
    if ! make_root "$release" "$work/fs" >"$work/mmdebstrap.log" 2>&1; then
        tail -n 30 "$work/mmdebstrap.log"
        cannot "mmdebstrap could not make a root of $release"
    fi
    copy_tree "$work/fs/ci/src"
    if ! systemd-nspawn --quiet --register=no --keep-unit --directory="$work/fs" --pipe -- \
        /bin/sh -c 'cd /ci/src && packaging/package.sh /ci/out' >"$work/package.log" 2>&1 </dev/null; then
        tail -n 40 "$work/package.log"
        echo "the package could not be built on $release"
        return 1
    fi
    cp "$here/check.sh" "$work/fs/ci/check.sh"
    chmod 0755 "$work/fs/ci/check.sh"
    # The checks start once the system is up, and end the container with their
    # count of failures.
    cat >"$work/fs/etc/systemd/system/brennik-ci.service" <<'UNIT'
[Unit]
Description=Checks of the brennik package under systemd
[Service]
Type=simple
ExecStart=/bin/sh -c '/ci/check.sh >/ci/result 2>&1; systemctl exit $?'
[Install]
WantedBy=multi-user.target
UNIT
    ln -s /etc/systemd/system/brennik-ci.service \
        "$work/fs/etc/systemd/system/multi-user.target.wants/brennik-ci.service"
    # systemd-nspawn's own filter refuses Landlock; a real host does not. No
    # machined or bus on the host is needed.
    local status=0
    timeout 900 systemd-nspawn --quiet --boot --directory="$work/fs" --register=no --keep-unit \
        --system-call-filter='landlock_create_ruleset landlock_add_rule landlock_restrict_self' \
        >"$work/boot.log" 2>&1 </dev/null || status=$?
    if [ ! -f "$work/fs/ci/result" ]; then
        tail -n 20 "$work/boot.log"
        cannot "the container of $release did not boot (status $status)"
    fi
    sed "s/^/$release: /" "$work/fs/ci/result"
    if [ "$status" != 0 ]; then
        echo "the service manager's checks on $release: $status failed"
        return 1
    fi
    echo "the service manager's checks on $release: all passed"
}

work="$(mktemp -d /var/tmp/brennik-service.XXXXXX)"
trap 'rm -rf --one-file-system "$work"' EXIT
failed=0
for release in "$@"; do
    mkdir -p "$work/$release"
    try_release "$release" "$work/$release" || failed=$((failed + 1))
    rm -rf --one-file-system "$work/$release"
done
[ "$failed" = 0 ] || { echo "the service manager's checks failed on $failed of $# releases"; exit 1; }
