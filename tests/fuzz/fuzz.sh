#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the fuzzers with clang's libFuzzer and runs each for a bounded time
# (FUZZ_SECONDS, default 60). An input that breaks a check is kept as hex text
# in tests/fuzz/regression/TARGET/, where the normal tests replay it, and the
# run fails. Usage: tests/fuzz/fuzz.sh [BUILD_DIRECTORY]
set -euo pipefail
top="$(cd "$(dirname "$0")/../.." && pwd)"
build="${1:-$top/build-fuzz}"
seconds="${FUZZ_SECONDS:-60}"
flags="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer"

cmake -S "$top" -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DBRENNIK_FUZZ=ON -DBRENNIK_TESTS=OFF -DBRENNIK_WERROR=ON -DCMAKE_CXX_FLAGS="$flags" >/dev/null
cmake --build "$build" -j "$(nproc 2>/dev/null || echo 2)" >/dev/null

# Seeds: the demo board and its control file, and a few made by the record builder.
corpus="$build/corpus"
mkdir -p "$corpus/control_file" "$corpus/ranking" "$corpus/history" "$corpus/template"
cp "$top/examples/demo/BRENNIK.CTL" "$corpus/control_file/demo.ctl"
printf 'PATH X//\nTITLE1\nUSERS 4\nUSERS\nFRAME -1\nBACKGROUND 16\nSECURITYLVL sysop\n' >"$corpus/control_file/bare.ctl"
printf 'TITLE %080d\r\nPATH %090d\x1aPATH B\n' 0 0 >"$corpus/control_file/long.ctl"
"$build/tools/brennik-mkuserdat" "$top/examples/demo/users.txt" "$corpus/ranking/demo.dat"
for n in 1 3 12 40; do "$build/tools/brennik-mkuserdat" --random "$n" "$corpus/ranking/random$n.dat" "$n"; done
# Histories of those boards over a few days, made by the program's own code.
"$build/tools/brennik-mkuserdat" --history "$corpus/history/one.hst" 2026-06-01 "$corpus/ranking/random3.dat"
# One board growing (its first users keep their records), across a month's end.
"$build/tools/brennik-mkuserdat" --history "$corpus/history/days.hst" 2026-05-31 "$corpus/ranking/random3.dat" \
    2026-06-01 "$corpus/ranking/random12.dat" 2026-06-09 "$corpus/ranking/random40.dat"

# Templates: the demo's podium, and fields of every kind among ANSI and AVATAR codes.
"$top/examples/demo-art.sh" "$top/examples/demo/podium-art.txt" "$corpus/template/podium.ans"
printf '\033[2J\033[1;33m@C01N:20@\033[0m @D02V@ @U99V:80@ @TITLE@ @DATE:10@ @PERIOD@ @FROM:12@ @@ @FOO@ \033[5@C01N@\r\n@C01N' \
    >"$corpus/template/fields.ans"
printf '\014\026\001@@C01N@\031@@\026\010@@@U03N:7@\026\002@TITLE:3@' >"$corpus/template/avatar.bbs"

# Each ranking input is a whole run that syncs its bulletins: on a tmpfs the
# syncs cost nothing and the fuzzer gets through more inputs.
if [ -d /dev/shm ] && [ -w /dev/shm ]; then
    export TMPDIR="$(mktemp -d /dev/shm/brennik-fuzz.XXXXXX)"
else
    export TMPDIR="$build/tmp"
    rm -rf "$TMPDIR" && mkdir -p "$TMPDIR"
fi
status=0
for target in control_file ranking history template; do
    artifacts="$build/artifacts/$target"
    rm -rf "$artifacts" && mkdir -p "$artifacts"
    log="$build/$target.log"
    fuzzer_status=0
    "$build/tests/fuzz/${target}_fuzzer" -max_total_time="$seconds" -max_len=65536 -print_final_stats=1 \
        -artifact_prefix="$artifacts/" "$corpus/$target" >"$log" 2>&1 || fuzzer_status=$?
    runs="$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)"
    findings=0
    for found in "$artifacts"/*; do
        [ -f "$found" ] || continue
        findings=$((findings + 1))
        name="$(basename "$found")"
        mkdir -p "$top/tests/fuzz/regression/$target"
        od -An -tx1 -v "$found" | tr -d ' \n' | fold -w 64 >"$top/tests/fuzz/regression/$target/$name.hex"
        echo >>"$top/tests/fuzz/regression/$target/$name.hex"
    done
    echo "$target: ${runs:-?} inputs in ${seconds}s, $findings finding(s)"
    if [ "$fuzzer_status" -ne 0 ] || [ "$findings" -ne 0 ]; then
        status=1
        tail -40 "$log"
        echo "kept in tests/fuzz/regression/$target/"
    fi
done
rm -rf "$TMPDIR"
exit "$status"
