#!/bin/sh
# SPDX-License-Identifier: MIT
# The package's maintainer scripts on a system tree of the test's own, as
# dpkg runs them with DPKG_ROOT: a purge removes the links that enabled the
# boards' timers and events and nothing else (another package's link, the
# SysOp's drop-in stay); every other step leaves them all; and no script asks
# the running system's service manager for anything, whether one runs (shown
# in a private mount namespace, where one seems to) or not.
# Usage: maintainer_scripts_test.sh DEBIAN_DIRECTORY
set -eu
scripts="$(cd "$1" && pwd)"
mode="${2:-}"
if [ "$mode" = --service-manager-running ]; then
    # Inside the namespace: what the scripts take for a running systemd.
    mount -t tmpfs tmpfs /run && mkdir -p /run/systemd/system || exit 99
fi
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
fail() { echo "${running:+with a service manager running: }$*"; exit 1; }
running=
[ ! -d /run/systemd/system ] || running=yes

# A systemctl and a deb-systemd-invoke that only say they were asked.
mkdir "$work/bin"
for tool in systemctl deb-systemd-invoke; do
    printf '#!/bin/sh\necho "%s $*" >>"%s/asked"\n' "$tool" "$work" >"$work/bin/$tool"
    chmod +x "$work/bin/$tool"
done

system=etc/systemd/system
# Two boards' timers and one's event enabled, another package's timer, and
# a board's drop-in.
mkdir -p "$work/root/$system/timers.target.wants" "$work/root/$system/multi-user.target.wants" \
    "$work/root/$system/brennik@srv-bbs.service.d"
ln -s /lib/systemd/system/brennik@.timer "$work/root/$system/timers.target.wants/brennik@srv-bbs.timer"
ln -s /lib/systemd/system/brennik@.timer "$work/root/$system/timers.target.wants/brennik@home-bbs.timer"
ln -s /lib/systemd/system/brennik@.service "$work/root/$system/multi-user.target.wants/brennik@srv-bbs.service"
ln -s /lib/systemd/system/other.timer "$work/root/$system/timers.target.wants/other.timer"
printf '[Service]\nUser=bbs\n' >"$work/root/$system/brennik@srv-bbs.service.d/override.conf"
listing() { (cd "$work/root" && find . | LC_ALL=C sort); }

# run SCRIPT ARGUMENT: the script as dpkg runs it on the tree.
run() {
    DPKG_ROOT="$work/root" PATH="$work/bin:$PATH" sh "$scripts/brennik.$1" "$2" ||
        fail "brennik.$1 $2 ended with status $?"
}

before="$(listing)"
for step in "postinst configure" "prerm upgrade" "postrm upgrade" "postinst abort-upgrade" "prerm remove" \
    "postrm remove"; do
    set -- $step
    run "$1" "$2"
    [ "$(listing)" = "$before" ] || fail "brennik.$1 $2 changed the tree: $(listing)"
done
run postrm purge
expected="$(printf '%s\n' "$before" | grep -v '\.wants/brennik@')"
[ "$(listing)" = "$expected" ] || fail "after a purge the tree holds:
$(listing)
and not:
$expected"
[ ! -e "$work/asked" ] || fail "the scripts asked the service manager: $(cat "$work/asked")"

[ "$mode" != --service-manager-running ] || exit 0
if [ -z "$running" ] && unshare --mount true 2>/dev/null; then
    status=0
    unshare --mount "$0" "$scripts" --service-manager-running || status=$?
    [ "$status" = 99 ] && echo "no tmpfs could be mounted on /run in a private mount namespace: not tried with a service manager running"
    [ "$status" = 0 ] || [ "$status" = 99 ] || exit "$status"
fi
echo "ok"
