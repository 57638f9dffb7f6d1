#!/bin/sh
# SPDX-License-Identifier: MIT
# Brings the npm packages that only the tests use into a build directory, so
# that make test needs no step of its own: axe-core, which the browser test
# of the web page's accessibility runs. Nothing is done where it is there
# already or where npm is not installed; where npm cannot install it, one
# line says so. Either way the browser test is then skipped and says why:
# this step never fails the tests.
# Usage: test-packages.sh BUILD_DIRECTORY  (NPM=PROGRAM for another npm)
set -u
build="$1"
npm="${NPM:-npm}"
[ -f "$build/node_modules/axe-core/axe.min.js" ] && exit 0
command -v "$npm" >/dev/null 2>&1 || exit 0
mkdir -p "$build"
if "$npm" install --prefix "$build" --no-save --no-package-lock --no-audit --no-fund --loglevel=error axe-core@4 \
    >"$build/npm-install.log" 2>&1; then
    echo "axe-core@4 installed in $build/node_modules for the browser tests"
else
    echo "npm could not install axe-core@4 (see $build/npm-install.log): the browser test of accessibility is skipped"
fi
exit 0
