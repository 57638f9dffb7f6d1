#!/bin/sh
# SPDX-License-Identifier: MIT
# Renders the manual pages of brennik, its control file and its event, and
# runs every command their EXAMPLES show (the lines that start with "$ "), in
# the order shown, in a demo board that examples/demo.sh makes. A command shown
# with lines under it must print exactly those lines on standard output (and
# may end with status 1, as a check with something to tell does); a command
# shown alone must end with status 0.
# Usage: manual_examples_test.sh BUILD_DIRECTORY SOURCE_DIRECTORY
set -eu
build=$1
source=$2
if ! command -v man >/dev/null; then echo "man is not installed: pages not rendered"; exit 77; fi
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# The demo board as "make demo" makes it, below a build directory of links to
# the programs built, and the programs on PATH as installed.
mkdir -p "$work/build/tools" "$work/bin"
ln -s "$build/brennik" "$work/build/brennik"
ln -s "$build/tools/brennik-mkuserdat" "$build/tools/brennik-view" "$work/build/tools/"
"$source/examples/demo.sh" "$work/build" >"$work/demo.log" 2>&1 || { cat "$work/demo.log"; exit 1; }
board="$work/build/demo-board"
ln -s "$build/brennik" "$build/tools/brennik-mkuserdat" "$build/tools/brennik-view" "$build/tools/brennik-event" \
    "$work/bin/"
PATH="$work/bin:$PATH"
export PATH

# Runs one command in the board and holds it against the lines shown under it.
failed=0
run() {
    status=0
    (cd "$board" && sh -c "$1") >"$work/printed" 2>"$work/errors" </dev/null || status=$?
    if [ -s "$work/shown" ]; then
        if ! cmp -s "$work/shown" "$work/printed" || [ "$status" -gt 1 ]; then
            echo "$page: \"$1\" (status $status) printed:"; cat "$work/printed"
            echo "where the page shows:"; cat "$work/shown"
            failed=1
        fi
    elif [ "$status" -ne 0 ]; then
        echo "$page: \"$1\" ended with status $status:"; cat "$work/printed" "$work/errors"
        failed=1
    fi
}

for page in brennik.1 brennik.ctl.5 brennik-event.1; do
    # Wide, so that no example is wrapped; the EXAMPLES section alone.
    LC_ALL=C.UTF-8 MANWIDTH=200 man -l "$source/man/$page" 2>/dev/null |
        sed -n '/^EXAMPLES$/,/^[A-Z]/{/^[A-Z]/!p;}' >"$work/examples"
    # "C command" for each command, "O line" for each line shown under it
    # (indented as far as the command at least), "E" at the end.
    awk '
        /^ *\$ / { indent = index($0, "$"); sub(/^ *\$ /, ""); print "C " $0; shown = 1; next }
        shown && match($0, /^ */) && RLENGTH >= indent - 1 && RLENGTH < length($0) {
            print "O " substr($0, indent); next }
        { shown = 0 }
        END { print "E" }
    ' "$work/examples" >"$work/steps"
    grep -q '^C ' "$work/steps" || { echo "$page: no example to run"; failed=1; continue; }

    command=
    while IFS= read -r step; do
        case "$step" in
            "O "*) printf '%s\n' "${step#O }" >>"$work/shown" ;;
            *)
                if [ -n "$command" ]; then run "$command"; fi
                command="${step#C }"
                [ "$step" != E ] || command=
                : >"$work/shown" ;;
        esac
    done <"$work/steps"
done
[ "$failed" = 0 ] && echo "every example runs as written"
exit "$failed"
