#!/bin/sh
# SPDX-License-Identifier: MIT
# Makes a template's bytes from art written as text, so that ANSI art can be
# kept and edited as any other text file: UTF-8, each "\e" an ESC, lines
# ended by LF. The template gets code page 437 and CR LF line ends, as a
# DOS editor of ANSI art writes them. A character that code page 437 lacks
# is an error, and no template is left.
# Usage: examples/demo-art.sh TEXT TEMPLATE
set -eu
[ $# -eq 2 ] || { echo "usage: demo-art.sh TEXT TEMPLATE" >&2; exit 2; }
sed -e 's/\\e/\x1b/g' -e 's/$/\r/' "$1" | iconv -f UTF-8 -t CP437 >"$2.new" || { rm -f "$2.new"; exit 1; }
mv "$2.new" "$2"
