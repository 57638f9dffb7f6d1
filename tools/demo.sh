#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Makes a fresh demo board from examples/demo, runs brennik there and shows
# what it wrote. Usage: tools/demo.sh BUILD_DIRECTORY
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-build}" && pwd)"
board="$build/demo-board"

rm -rf "$board"
mkdir -p "$board" "$board/bullets"
"$build/tools/brennik-mkuserdat" "$top/examples/demo/users.txt" "$board/USER.DAT"
if [ -f "$top/examples/demo/BRENNIK.CTL" ]; then cp "$top/examples/demo/BRENNIK.CTL" "$board/"; fi

echo "== brennik, in $board"
status=0
(cd "$board" && "$build/brennik") || status=$?
echo
echo "== exit status $status; the bulletins it wrote:"
(cd "$board" && ls -l bullets/*.ASC bullets/*.ANS bullets/*.BBS *.ASC *.ANS *.BBS 2>/dev/null) || true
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
exit "$status"
