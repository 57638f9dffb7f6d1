#!/bin/sh
# SPDX-License-Identifier: MIT
# Inside a freshly booted Debian (tests/service/run.sh), with the package
# that release built in /ci/out: the package checked from its binaries and
# its build, then installed and used as a SysOp would, every check against
# the real service manager. Each behaviour is a function check_NAME, run in
# the order of the list at the bottom; a function may rely on what the ones
# before it set up (the bbs account, the boards). One line a check; the exit
# status is the number that failed.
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
deb=$(ls /ci/out/brennik_*.deb)
dbgsym=$(ls /ci/out/brennik-dbgsym_*.*deb)
programs="brennik brennik-view brennik-mkuserdat"

# ---- Helpers -----------------------------------------------------------------

# A board as a SysOp sets it up: a user file, a control file from the
# package's example, the bulletins' directory, all of the owner's.
make_board() {  # make_board DIRECTORY OWNER
    mkdir -p "$1/bullets"
    brennik-mkuserdat --random 40 "$1/USER.DAT" 7 >/dev/null
    cp /usr/share/doc/brennik/examples/BRENNIK.CTL "$1/"
    chown -R "$2:" "$1"
}
# A drop-in written as the documents say, with no editor and no terminal.
drop_in() {  # drop_in INSTANCE NAME TEXT
    mkdir -p "/etc/systemd/system/brennik@$1.service.d" &&
        printf '%b' "$3" >"/etc/systemd/system/brennik@$1.service.d/$2.conf"
}
run_as() { drop_in "$1" user "[Service]\nUser=$2\n"; }  # run_as INSTANCE OWNER
result() { systemctl show -P Result "brennik@$1.service"; }
journal_of() { journalctl --no-pager -o cat -u "brennik@$1.service"; }
failure_lines() { journal_of "$1" | grep '^brennik-event: '; }
inode() { stat -c %i "$1"; }
contains() { printf '%s\n' "$1" | grep -qxF -- "$2"; }  # contains TEXT LINE
# The files under a directory of any account but the one given.
others_files() { find "$1" ! -user "$2"; }

# ---- The package, from its build and its binaries ------------------------------

check_package_builds_hardened() {
    lines=$(grep -E '^/usr/bin/(c\+\+|g\+\+)[^ ]* .* -c ' /ci/out/dpkg-buildpackage.log)
    check "the package build compiles ($(printf '%s\n' "$lines" | wc -l) lines)" test -n "$lines"
    check "every compile line carries -fstack-clash-protection" \
        sh -c '! printf "%s\n" "$1" | grep -v -e "-fstack-clash-protection"' sh "$lines"
    check "every compile line carries -fcf-protection" \
        sh -c '! printf "%s\n" "$1" | grep -v -e "-fcf-protection"' sh "$lines"
}

# Every function of the program's own that code elsewhere may call (global,
# in the debug symbols) begins with endbr64, where an indirect branch may
# land; functions only called directly need none, and get none.
entries_without_endbr64() {  # entries_without_endbr64 PROGRAM DEBUG_ROOT
    id=$(readelf -n "/usr/bin/$1" | sed -n 's/.*Build ID: //p')
    debug="$2/usr/lib/debug/.build-id/$(printf '%s' "$id" | cut -c1-2)/$(printf '%s' "$id" | cut -c3-).debug"
    [ -f "$debug" ] || { echo "no debug symbols of $1"; return; }
    nm -C --defined-only "$debug" | awk '$2 == "T"' >/tmp/symbols
    objdump -d --no-show-raw-insn "/usr/bin/$1" | awk '
        BEGIN {
            while ((getline line < "/tmp/symbols") > 0) {
                split(line, field, " ")
                name = substr(line, index(line, field[3]))
                if (name !~ /^(brennik::|main$)/) continue
                address = field[1]; sub(/^0+/, "", address)
                wanted[address] = name; count++
            }
        }
        /^ *[0-9a-f]+:/ {
            address = $1; sub(/:$/, "", address)
            if (address in wanted) { if ($0 !~ /endbr64/) print wanted[address]; delete wanted[address] }
        }
        END { if (count == 0) print "no function of the program"; for (a in wanted) print "not found: " wanted[a] }'
}

check_functions_enter_with_endbr64() {
    case "$(dpkg --print-architecture)" in amd64|i386) ;; *) return 0 ;; esac
    rm -rf /tmp/dbgsym && dpkg-deb -x "$dbgsym" /tmp/dbgsym
    for program in $programs; do
        without=$(entries_without_endbr64 "$program" /tmp/dbgsym)
        check "every function of $program's own enters with endbr64${without:+ (not: $(printf '%s' "$without" | head -n 3 | tr '\n' ' '))}" \
            test -z "$without"
    done
}

check_programs_link_the_systems_libstdcxx() {
    for program in $programs; do
        check "$program needs the system's libstdc++.so.6" \
            sh -c "readelf -d /usr/bin/$program | grep -q 'NEEDED.*\\[libstdc++\\.so\\.6\\]'"
    done
}

check_package_installs() {
    check "the package installs" dpkg -i "$deb"
    unitdir=$(pkg-config --variable=systemdsystemunitdir systemd)
    check "the units are where this release's systemd has a package's ($unitdir)" \
        sh -c "dpkg -L brennik | grep -qx '$unitdir/brennik@.service'"
    version=$(dpkg-query -W -f '${Version}' brennik)
    check "brennik --version names the package's version ($version)" \
        sh -c "brennik --version | head -n 1 | grep -qx 'brennik 3.0 (package $version)'"
}

# ---- The nights of a board ------------------------------------------------------

check_timer_is_scheduled() {
    useradd --system --no-create-home --shell /usr/sbin/nologin bbs
    make_board /srv/bbs/opus bbs
    run_as srv-bbs-opus bbs
    systemctl daemon-reload
    check "the timer is enabled and started" systemctl enable --now brennik@srv-bbs-opus.timer
    next=$(systemctl show -P NextElapseUSecRealtime brennik@srv-bbs-opus.timer)
    check "the timer is scheduled (next: $next)" test -n "$next"
    check "the timer is listed" sh -c 'systemctl list-timers --all --no-legend | grep -q "brennik@srv-bbs-opus.timer"'
}

# Two nights in a row: each replaces the bulletins.
check_nights_replace_the_bulletins() {
    bulletin=/srv/bbs/opus/bullets/topusers.ANS
    for night in 1 2; do
        before=$(inode "$bulletin" 2>/dev/null || echo none)
        systemctl start brennik@srv-bbs-opus.service
        check "night $night succeeds ($(result srv-bbs-opus))" test "$(result srv-bbs-opus)" = success
        check "night $night replaces the bulletin" test "$(inode "$bulletin" 2>/dev/null || echo none)" != "$before"
        check "night $night's bulletin is the board's" test "$(stat -c %U "$bulletin")" = bbs
    done
    check "the nights leave no index file" sh -c '! ls /srv/bbs/opus/*.QDX 2>/dev/null'
    check "a night's log is in the journal" sh -c 'journalctl --no-pager -o cat -u brennik@srv-bbs-opus.service | grep -q "^Building Bulletin Files...Done."'
}

# A SysOp who gives the bulletins a group of the board's account keeps it.
check_bulletins_keep_their_group() {
    groupadd callers
    usermod -a -G callers bbs
    chgrp callers /srv/bbs/opus/bullets/topusers.*
    before=$(inode "$bulletin")
    systemctl start brennik@srv-bbs-opus.service
    check "a night with the bulletins in another group succeeds ($(result srv-bbs-opus))" test "$(result srv-bbs-opus)" = success
    check "it replaces the bulletin" test "$(inode "$bulletin")" != "$before"
    check "it keeps the bulletins' group" test "$(stat -c %G "$bulletin")" = callers
}

# The run under the unit's own sandbox says how it is confined.
check_runs_are_confined() {
    make_board /srv/bbs/version bbs
    run_as srv-bbs-version bbs
    drop_in srv-bbs-version version '[Service]\nExecStart=\nExecStart=/usr/bin/brennik --version\n'
    systemctl daemon-reload
    systemctl start brennik@srv-bbs-version.service
    confined=$(journal_of srv-bbs-version | grep '^confined\|^unconfined' | tail -n 1)
    check "under the unit a run is confined with Landlock ($confined)" sh -c "echo '$confined' | grep -q '^confined: Landlock ABI [0-9].*, seccomp'"
}

# A board without a user file fails, and the failure line says so.
check_a_board_without_user_file_fails() {
    mkdir -p /srv/bbs/empty
    chown bbs: /srv/bbs/empty
    run_as srv-bbs-empty bbs
    systemctl daemon-reload
    systemctl start brennik@srv-bbs-empty.service
    check "a board without USER.DAT fails" test "$(result srv-bbs-empty)" = exit-code
    check "its failure line names the user file" sh -c \
        'journalctl --no-pager -o cat -u brennik@srv-bbs-empty.service | grep -qx "brennik-event: /srv/bbs/empty: exit status 1: Open failure on USER.DAT. (No such file or directory)"'
}

# Without User=, root without capabilities cannot become the board's owner:
# the event says so, with the fix, and writes nothing.
check_a_unit_without_user_says_to_set_it() {
    make_board /srv/bbs/other bbs
    before=$(find /srv/bbs/other | sort)
    systemctl start brennik@srv-bbs-other.service
    check "a board the unit cannot run as its owner fails" test "$(result srv-bbs-other)" = exit-code
    line=$(failure_lines srv-bbs-other | tail -n 1)
    check "its failure line says to set User= ($line)" test "$line" = \
        "brennik-event: /srv/bbs/other: the board is bbs's, and this event of root cannot run as bbs: set User=bbs in the unit's drop-in, or run the event from bbs's crontab"
    check "it writes nothing in the board" test "$(find /srv/bbs/other | sort)" = "$before"
}

# A board under /home, a DOS emulator's drive, with nothing but User=.
check_a_board_under_home_runs() {
    useradd --create-home --shell /bin/sh sysop
    make_board /home/sysop/.dosemu/drive_c/opus sysop
    instance=$(systemd-escape --path /home/sysop/.dosemu/drive_c/opus)
    run_as "$instance" sysop
    systemctl daemon-reload
    systemctl start "brennik@$instance.service"
    check "a board under /home runs with only User= ($(result "$instance"))" test "$(result "$instance")" = success
    check "its bulletins are made" test -f /home/sysop/.dosemu/drive_c/opus/bullets/topusers.BBS
}

# The whole night of a board from one drop-in: the all-time bulletin, one
# whose place is missing, and the monthly one with its JSON file and a typo.
check_a_night_of_three_control_files() {
    night=/srv/bbs/night
    make_board "$night" bbs
    printf 'PATH nodir/TOP\n' >"$night/BAD.CTL"
    sed 's/^TITLE /TITEL /' /usr/share/doc/brennik/examples/MONTH.CTL >"$night/MONTH.CTL"
    chown bbs: "$night/BAD.CTL" "$night/MONTH.CTL"
    run_as srv-bbs-night bbs
    drop_in srv-bbs-night night \
        '[Service]\nEnvironment="BRENNIK_EVENT_OPTIONS=-c BRENNIK.CTL -c BAD.CTL -c MONTH.CTL"\n'
    systemctl daemon-reload
    systemctl start brennik@srv-bbs-night.service
    check "a night with a failed run fails ($(result srv-bbs-night))" test "$(result srv-bbs-night)" = exit-code
    check "its all-time run is made" test -f "$night/bullets/topusers.ANS"
    check "its monthly run, after the failed one, is made" test -f "$night/bullets/month.ANS"
    check "the monthly run writes its JSON file" test -f "$night/bullets/month.json"
    journal=$(journal_of srv-bbs-night)
    check "the journal has a block of each run" test "$(printf '%s\n' "$journal" | grep -c '^== exit status')" = 3
    check "the failure line names the control file and every message" contains "$(failure_lines srv-bbs-night)" \
        "brennik-event: /srv/bbs/night: BAD.CTL: exit status 1: Open error on nodir/TOP.ASC. (No such file or directory); Open error on nodir/TOP.ANS. (No such file or directory); Open error on nodir/TOP.BBS. (No such file or directory)"
    typo=$(cd "$night" && brennik --check -F MONTH.CTL 2>/dev/null </dev/null | grep TITEL | head -n 1)
    check "the typo is a finding of --check ($typo)" test -n "$typo"
    check "the typo is in the journal as a warning" contains "$journal" "== warning: $typo"
    check "the typo is told on its own line" contains "$(failure_lines srv-bbs-night)" \
        "brennik-event: /srv/bbs/night: warning: $typo"
}

# The pages the night's runs write themselves (PAGE): each dated, the monthly
# one naming its period, and ranked as its JSON file ranks.
ranks_of_page() { grep -o '<th scope="row" class="n">[0-9]*' "$1" | sed 's/.*>//'; }
ranks_of_json() { grep -o '"rank": [0-9]*' "$1" | sed 's/.*: //'; }
check_the_nights_pages() {
    night=/srv/bbs/night
    check "the all-time run writes its page" test -f "$night/bullets/topusers.html"
    check "the monthly run writes its page" test -f "$night/bullets/month.html"
    check "the all-time page is dated" grep -q 'All-time totals as of <time datetime="' "$night/bullets/topusers.html"
    check "the monthly page names its period and is dated" \
        grep -q 'This month, counted from <time datetime="[0-9-]*">.*as of <time datetime="' "$night/bullets/month.html"
    # The first night's monthly run has no history to count from yet and
    # lists no one; the all-time one lists the board.
    check "the all-time page lists the board" test -n "$(ranks_of_page "$night/bullets/topusers.html")"
    check "the all-time page ranks as its JSON file does" \
        test "$(ranks_of_page "$night/bullets/topusers.html")" = "$(ranks_of_json "$night/bullets/topusers.json")"
    check "the monthly page ranks as its JSON file does" \
        test "$(ranks_of_page "$night/bullets/month.html")" = "$(ranks_of_json "$night/bullets/month.json")"
}

# Root by hand on the account's board: the event goes on as the account, and
# nothing in the board is root's.
check_a_root_event_leaves_nothing_roots() {
    check "a root event on the bbs board succeeds" brennik-event /srv/bbs/opus
    check "it leaves no file in the board but bbs's ($(others_files /srv/bbs/opus bbs | head -n 3 | tr '\n' ' '))" \
        test -z "$(others_files /srv/bbs/opus bbs)"
    check "its log is bbs's" test "$(stat -c %U /srv/bbs/opus/logs)" = bbs
}

# ---- The package's life cycle ---------------------------------------------------

# Removal leaves nothing scheduled; a reinstall needs no daemon-reload and
# starts the enabled timers again at once.
check_removal_stops_the_timers() {
    check "the package is removed" dpkg -r brennik
    check "no brennik timer is scheduled after removal" sh -c '! systemctl list-timers --no-legend | grep -q brennik'
    check "the board's timer is stopped" sh -c '! systemctl is-active --quiet brennik@srv-bbs-opus.timer'
}

check_reinstall_starts_the_timers() {
    check "the package installs again" dpkg -i "$deb"
    for unit in brennik@srv-bbs-opus.service brennik@srv-bbs-opus.timer; do
        check "$unit needs no daemon-reload after the reinstall" test "$(systemctl show -P NeedDaemonReload "$unit")" = no
    done
    check "the enabled timer is active right after the reinstall" systemctl is-active --quiet brennik@srv-bbs-opus.timer
    check "the package upgrades over itself" dpkg -i "$deb"
    check "the enabled timer is active after the upgrade" systemctl is-active --quiet brennik@srv-bbs-opus.timer
}

check_purge_leaves_no_enable_link() {
    said=$(dpkg --purge brennik 2>&1)
    check "the package is purged" sh -c '! dpkg-query -W brennik >/dev/null 2>&1'
    check "the purge gives no warning ($(printf '%s' "$said" | grep -i warning | head -n 1))" \
        sh -c '! printf "%s\n" "$1" | grep -qi warning' sh "$said"
    links=$(find /etc/systemd/system -name 'brennik@*' -type l)
    check "no enable link is left after the purge ($links)" test -z "$links"
}

# ---- The checks, in order -------------------------------------------------------

for each in \
    check_package_installs \
    check_package_builds_hardened \
    check_functions_enter_with_endbr64 \
    check_programs_link_the_systems_libstdcxx \
    check_timer_is_scheduled \
    check_nights_replace_the_bulletins \
    check_bulletins_keep_their_group \
    check_runs_are_confined \
    check_a_board_without_user_file_fails \
    check_a_unit_without_user_says_to_set_it \
    check_a_board_under_home_runs \
    check_a_night_of_three_control_files \
    check_the_nights_pages \
    check_a_root_event_leaves_nothing_roots \
    check_removal_stops_the_timers \
    check_reinstall_starts_the_timers \
    check_purge_leaves_no_enable_link; do
    "$each"
done

echo "checks failed: $failed"
exit "$failed"
