#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Makes a fresh demo board from examples/demo, runs brennik there for its
# all-time bulletin (BRENNIK.CTL), its monthly one (MONTH.CTL), last
# month's final standings (LASTMONTH.CTL) and the all-time one drawn in the
# board's own art as well (PODIUM.CTL), and shows what it wrote. The periods
# count from a history the demo makes with the record builder: the board as
# it was on the first of last month (users-lastmonth.txt) and on the first
# of this month (users-then.txt), a few weeks before the board of today
# (users.txt). The art, art/PODIUM.ANS, is made from podium-art.txt
# (examples/demo-art.sh: UTF-8 text, "\e" for ESC).
# Usage: examples/demo.sh BUILD_DIRECTORY
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-build}" && pwd)"
board="$build/demo-board"
demo="$top/examples/demo"

rm -rf "$board"
mkdir -p "$board" "$board/bullets"
"$build/tools/brennik-mkuserdat" "$demo/users.txt" "$board/USER.DAT"
controls="BRENNIK.CTL MONTH.CTL LASTMONTH.CTL PODIUM.CTL"
for control in $controls; do cp "$demo/$control" "$board/"; done
mkdir -p "$board/art"
"$top/examples/demo-art.sh" "$demo/podium-art.txt" "$board/art/PODIUM.ANS"
this_month="$(date +%Y-%m-01)"
last_month="$(date -d "$this_month -1 month" +%Y-%m-01)"
"$build/tools/brennik-mkuserdat" "$demo/users-lastmonth.txt" "$board/BEFORE.DAT"
"$build/tools/brennik-mkuserdat" "$demo/users-then.txt" "$board/THEN.DAT"
"$build/tools/brennik-mkuserdat" --history "$board/BRENNIK.HST" \
    "$last_month" "$board/BEFORE.DAT" "$this_month" "$board/THEN.DAT"
rm -f "$board/BEFORE.DAT" "$board/THEN.DAT"

status=0
for control in $controls; do
    [ -f "$board/$control" ] || continue
    echo "== brennik -F $control, in $board"
    (cd "$board" && "$build/brennik" -F "$control") || status=$?
    echo
done
echo "== exit status $status; the bulletins it wrote:"
(cd "$board" && ls -l bullets/* *.ASC *.ANS *.BBS 2>/dev/null) || true
for f in "$board"/bullets/*.ASC "$board"/*.ASC; do
    [ -f "$f" ] || continue
    echo
    echo "== $(basename "$f"), as a caller sees it:"
    iconv -f CP437 -t UTF-8 "$f" | tr -d '\r'
done
if [ -x "$build/tools/brennik-view" ]; then
    for f in "$board"/bullets/*.ANS "$board"/*.ANS; do
        [ -f "$f" ] || continue
        echo
        echo "== $(basename "$f"), in colour:"
        "$build/tools/brennik-view" -k "$f"
    done
fi
for f in "$board"/bullets/*.json; do
    [ -f "$f" ] || continue
    echo
    echo "== $(basename "$f"), for the web site:"
    cat "$f"
done
# Last, the bulletins drawn from the board's own art.
if [ -x "$build/tools/brennik-view" ]; then
    for f in "$board"/bullets/*.ans; do
        [ -f "$f" ] || continue
        echo
        echo "== $(basename "$f"), drawn from the board's own art:"
        "$build/tools/brennik-view" -k "$f"
    done
fi
exit "$status"
