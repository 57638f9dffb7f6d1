#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Copies the tree's own files into a directory, without builds or the
# repository: those git knows, or everything but them where the tree is no
# checkout. What the package and the service test build from.
# Usage: packaging/copy-tree.sh DIRECTORY
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
mkdir -p "$1"
if git -C "$top" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    (cd "$top" && git ls-files -z --cached --others --exclude-standard |
        while IFS= read -r -d '' file; do if [ -e "$file" ] || [ -L "$file" ]; then printf '%s\0' "$file"; fi; done |
        tar --null -T - -cf -) | tar -xf - -C "$1"
else
    tar -C "$top" --exclude=./.git --exclude='./build' --exclude='./build-*' -cf - . | tar -xf - -C "$1"
fi
