#!/bin/sh
# SPDX-License-Identifier: MIT
# Runs ctest in a build directory and ends with the tests it skipped, each
# with the reason it gave: nothing more when none was skipped. The status is
# ctest's. The reasons come from the run's JUnit report: a GoogleTest skip's
# is the text between its "Skipped" line and its "[  SKIPPED ]" line; a
# script's (status 77), the last line it printed.
# Usage: run-tests.sh BUILD_DIRECTORY [CTEST OPTIONS...]
set -u
build="$(cd "$1" && pwd)" || exit 1
shift
report="$build/Testing/skips.xml"
rm -f "$report"
status=0
(cd "$build" && ctest "$@" --output-junit "$report") || status=$?
[ -f "$report" ] || exit "$status"
awk '
function text(s) {
    gsub(/&lt;/, "<", s); gsub(/&gt;/, ">", s); gsub(/&quot;/, "\"", s); gsub(/&apos;/, "\047", s)
    gsub(/&amp;/, "\\&", s)
    return s
}
function attribute(line, key,    at) {
    at = index(line, " " key "=\"")
    if (at == 0) return ""
    line = substr(line, at + length(key) + 3)
    return text(substr(line, 1, index(line, "\"") - 1))
}
function output(line) {
    if (line ~ /^\[  SKIPPED \]/) { telling = 0; return }
    if (telling && line != "") told = told (told == "" ? "" : " ") line
    if (line ~ /: Skipped$/) telling = 1
    if (line != "" && line !~ /^\[/) last = line
}
/<testcase / {
    name = attribute($0, "name"); skipped = $0 ~ / status="notrun"/
    why = ""; told = ""; last = ""; telling = 0; reading = 0
}
/<skipped / { why = attribute($0, "message") }
{
    line = $0
    if (!reading && (at = index(line, "<system-out>")) > 0) { reading = 1; line = substr(line, at + 12) }
    if (reading) {
        if ((at = index(line, "</system-out>")) > 0) {
            reading = 0; line = substr(line, 1, at - 1)
            if (line == "") next
        }
        output(text(line))
    }
}
/<\/testcase>/ && skipped {
    if (!listed++) print "\nSkipped, and why:"
    print "  " name ": " (told != "" ? told : last != "" ? last : "no reason given (" why ")")
}
' "$report"
exit "$status"
