#!/usr/bin/env bash
# Lintian's verdict on the package: no error; what it says besides is printed.
# Usage: lintian.sh DEB
set -uo pipefail
deb=$1
command -v lintian >/dev/null || { echo "FAIL: lintian is not installed (deps/debian-packages.txt lists it)"; exit 1; }
[ -f "$deb" ] || { echo "FAIL: no package at $deb: ./dev test makes it (cmake --preset release && cmake --build --preset release && (cd build/release && cpack -G DEB))"; exit 1; }
lintian --fail-on error --tag-display-limit 0 "$deb"
status=$?
[ $status -eq 0 ] || { echo "FAIL: lintian reports errors in $deb (status $status)"; exit 1; }
echo "lintian reports no error"
