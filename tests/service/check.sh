#!/bin/sh
# SPDX-License-Identifier: MIT
# Inside a freshly booted Debian 12 (tests/service/run.sh): the package
# installed and used as a SysOp would, every check against the real service
# manager. One line a check; the exit status is the number that failed.
set -u
failed=0
pass() { echo "ok: $*"; }
fail() { echo "FAILED: $*"; failed=$((failed + 1)); }
check() {  # check WHAT COMMAND...
    what=$1
    shift
    if "$@"; then pass "$what"; else fail "$what"; fi
}

systemctl is-system-running --wait >/dev/null 2>&1 || true
export LC_ALL=C.UTF-8

check "the package installs" dpkg -i /ci/brennik.deb

# A board as a SysOp sets it up: its own account, a control file from the
# package's example, the bulletins' directory.
useradd --system --no-create-home --shell /usr/sbin/nologin bbs
make_board() {  # make_board DIRECTORY OWNER
    mkdir -p "$1/bullets"
    brennik-mkuserdat --random 40 "$1/USER.DAT" 7 >/dev/null
    cp /usr/share/doc/brennik/examples/BRENNIK.CTL "$1/"
    chown -R "$2:" "$1"
}
run_as() {  # run_as INSTANCE OWNER: a drop-in with User= alone
    mkdir -p "/etc/systemd/system/brennik@$1.service.d"
    printf '[Service]\nUser=%s\n' "$2" >"/etc/systemd/system/brennik@$1.service.d/user.conf"
}
result() { systemctl show -P Result "brennik@$1.service"; }
journal_of() { journalctl --no-pager -o cat -u "brennik@$1.service"; }
inode() { stat -c %i "$1"; }

make_board /srv/bbs/opus bbs
run_as srv-bbs-opus bbs
systemctl daemon-reload

# The nightly timer, enabled as the package's documents say.
check "the timer is enabled and started" systemctl enable --now brennik@srv-bbs-opus.timer
next=$(systemctl show -P NextElapseUSecRealtime brennik@srv-bbs-opus.timer)
check "the timer is scheduled (next: $next)" test -n "$next"
check "the timer is listed" sh -c 'systemctl list-timers --all --no-legend | grep -q "brennik@srv-bbs-opus.timer"'

# Two nights in a row: each replaces the bulletins.
bulletin=/srv/bbs/opus/bullets/topusers.ANS
for night in 1 2; do
    before=$(inode "$bulletin" 2>/dev/null || echo none)
    systemctl start brennik@srv-bbs-opus.service
    check "night $night succeeds ($(result srv-bbs-opus))" test "$(result srv-bbs-opus)" = success
    check "night $night replaces the bulletin" test "$(inode "$bulletin" 2>/dev/null || echo none)" != "$before"
    check "night $night's bulletin is the board's" test "$(stat -c %U "$bulletin")" = bbs
done
# A SysOp who gives the bulletins a group of the board's account keeps it.
groupadd callers
usermod -a -G callers bbs
chgrp callers /srv/bbs/opus/bullets/topusers.*
before=$(inode "$bulletin")
systemctl start brennik@srv-bbs-opus.service
check "a night with the bulletins in another group succeeds ($(result srv-bbs-opus))" test "$(result srv-bbs-opus)" = success
check "it replaces the bulletin" test "$(inode "$bulletin")" != "$before"
check "it keeps the bulletins' group" test "$(stat -c %G "$bulletin")" = callers
check "the nights leave no index file" sh -c '! ls /srv/bbs/opus/*.QDX 2>/dev/null'
check "a night's log is in the journal" sh -c 'journalctl --no-pager -o cat -u brennik@srv-bbs-opus.service | grep -q "^Building Bulletin Files...Done."'

# The run under the unit's own sandbox says how it is confined.
make_board /srv/bbs/version bbs
run_as srv-bbs-version bbs
printf '[Service]\nExecStart=\nExecStart=/usr/bin/brennik --version\n' \
    >/etc/systemd/system/brennik@srv-bbs-version.service.d/version.conf
systemctl daemon-reload
systemctl start brennik@srv-bbs-version.service
confined=$(journal_of srv-bbs-version | grep '^confined\|^unconfined' | tail -n 1)
check "under the unit a run is confined with Landlock ($confined)" sh -c "echo '$confined' | grep -q '^confined: Landlock ABI [0-9].*, seccomp'"

# A board without a user file fails, and the failure line says so.
mkdir -p /srv/bbs/empty
chown bbs: /srv/bbs/empty
run_as srv-bbs-empty bbs
systemctl daemon-reload
systemctl start brennik@srv-bbs-empty.service
check "a board without USER.DAT fails" test "$(result srv-bbs-empty)" = exit-code
check "its failure line names the user file" sh -c \
    'journalctl --no-pager -o cat -u brennik@srv-bbs-empty.service | grep -qx "brennik-event: /srv/bbs/empty: exit status 1: Open failure on USER.DAT. (No such file or directory)"'

# Without User=, root without capabilities cannot write the bbs account's
# board: the failure line carries the run's own message and its cause.
make_board /srv/bbs/other bbs
systemctl start brennik@srv-bbs-other.service
check "a board the unit cannot write fails" test "$(result srv-bbs-other)" = exit-code
line=$(journal_of srv-bbs-other | grep '^brennik-event: ' | tail -n 1)
check "its failure line is the run's message ($line)" test "$line" = \
    "brennik-event: /srv/bbs/other: exit status 1: Open failure on CALLS.QDX. (Permission denied)"

# A board under /home, a DOS emulator's drive, with nothing but User=.
useradd --create-home --shell /bin/sh sysop
make_board /home/sysop/.dosemu/drive_c/opus sysop
instance=$(systemd-escape --path /home/sysop/.dosemu/drive_c/opus)
run_as "$instance" sysop
systemctl daemon-reload
systemctl start "brennik@$instance.service"
check "a board under /home runs with only User= ($(result "$instance"))" test "$(result "$instance")" = success
check "its bulletins are made" test -f /home/sysop/.dosemu/drive_c/opus/bullets/topusers.BBS

# Removal leaves nothing scheduled; a reinstall needs no daemon-reload.
check "the package is removed" dpkg -r brennik
check "no brennik timer is scheduled after removal" sh -c '! systemctl list-timers --no-legend | grep -q brennik'
check "the board's timer is stopped" sh -c '! systemctl is-active --quiet brennik@srv-bbs-opus.timer'
check "the package installs again" dpkg -i /ci/brennik.deb
for unit in brennik@srv-bbs-opus.service brennik@srv-bbs-opus.timer; do
    check "$unit needs no daemon-reload after the reinstall" test "$(systemctl show -P NeedDaemonReload "$unit")" = no
done

echo "checks failed: $failed"
exit "$failed"
