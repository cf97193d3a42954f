#!/usr/bin/env bash
# Installs the build into a temporary prefix and starts the installed program under Xvfb until
# it shows its first surface: the verified content beside it opens the reader, which writes the
# verification cache and opens the annotation store in a fresh data folder.
# Usage: installed.sh BUILD_DIR WORK_DIR XVFB_RUN
set -uo pipefail
build=$1
work=$2
xvfb=$3
rm -rf "$work"
mkdir -p "$work/xdg"
prefix="$work/prefix"
fail() { echo "FAIL: $*"; exit 1; }

cmake --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1 || fail "cmake --install: $(tail -5 "$work/install.log")"
for f in bin/ostrane-bible-app lib/ostrane-bible-app/ostrane lib/ostrane-bible-app/content/bsb.sqlite \
  share/applications/app.ostrane.BibleApp.desktop share/icons/hicolor/256x256/apps/app.ostrane.BibleApp.png \
  share/icons/hicolor/32x32/apps/app.ostrane.BibleApp.png share/icons/hicolor/scalable/apps/app.ostrane.BibleApp.svg; do
  [ -e "$prefix/$f" ] || fail "not installed: $f"
done
grep -qx 'Exec=ostrane-bible-app' "$prefix/share/applications/app.ostrane.BibleApp.desktop" || fail "the desktop entry starts something else"
command -v desktop-file-validate >/dev/null || fail "desktop-file-validate is not installed (deps/debian-packages.txt lists desktop-file-utils)"
desktop-file-validate "$prefix/share/applications/app.ostrane.BibleApp.desktop" || fail "the desktop entry is not valid"

XDG_DATA_HOME="$work/xdg" "$xvfb" -a -s "-screen 0 1280x800x24" "$prefix/bin/ostrane-bible-app" >"$work/out" 2>"$work/err" &
started=$!
data="$work/xdg/app.ostrane.BibleApp"
shown=0
for _ in $(seq 1 600); do
  if [ -f "$data/content-verified.json" ] && [ -f "$data/ostrane.sqlite" ]; then shown=1; break; fi
  kill -0 "$started" 2>/dev/null || break
  sleep 0.1
done
pid=$(pgrep -P "$started" -f ostrane-bible-app || true)
[ -n "$pid" ] && kill -TERM $pid
wait "$started"
status=$?
[ $shown -eq 1 ] || fail "the installed program did not reach the reader: $(cat "$work/err")"
[ $status -eq 0 ] || fail "the installed program ended with status $status"
if grep -q '^ostrane: ' "$work/err"; then fail "$(grep '^ostrane: ' "$work/err")"; fi
echo "installed into $prefix and started to the reader"
