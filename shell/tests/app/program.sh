#!/usr/bin/env bash
# The shipped program, hard-linked into a temporary folder laid out per case with its content
# beside it: exit status, the "ostrane: " lines on standard error and the files it makes.
# Usage: program.sh OSTRANE BRIDGE_RUN WORK_DIR XVFB_RUN
set -uo pipefail
program=$1
bridge=$2
work=$3
xvfb=$4
content="$(dirname "$program")/content/bsb.sqlite"
rm -rf "$work"
mkdir -p "$work"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# Lays out CASE/bin/ostrane with CASE/bin/content/bsb.sqlite.
lay_out() {
  mkdir -p "$work/$1/bin/content" "$work/$1/xdg"
  ln "$program" "$work/$1/bin/ostrane" 2>/dev/null || cp "$program" "$work/$1/bin/ostrane"
  ln "$content" "$work/$1/bin/content/bsb.sqlite" 2>/dev/null || cp "$content" "$work/$1/bin/content/bsb.sqlite"
}
wait_for() {  # up to a minute
  for _ in $(seq 1 600); do
    "$@" && return 0
    sleep 0.1
  done
  return 1
}
ostrane_lines() { grep '^ostrane: ' "$1" || true; }
# Whether the started program's window is on its X server's screen (read from the program's
# own DISPLAY and XAUTHORITY, which xvfb-run chose).
window_shown() {
  local pid env display auth
  pid=$(pgrep -P "$started" -x ostrane) || return 1
  env=$(tr '\0' '\n' <"/proc/$pid/environ" 2>/dev/null) || return 1
  display=$(sed -n 's/^DISPLAY=//p' <<<"$env")
  auth=$(sed -n 's/^XAUTHORITY=//p' <<<"$env")
  [ -n "$display" ] || return 1
  DISPLAY=$display XAUTHORITY=$auth xdotool search --onlyvisible --name '^Ostrane Bible App$' >/dev/null 2>&1
}

# Starts CASE's program under its own X server in the background; pid in $started.
start() {
  XDG_DATA_HOME="$work/$1/xdg" "$xvfb" -a -s "-screen 0 1920x1080x24" "$work/$1/bin/ostrane" \
    >"$work/$1/out" 2>"$work/$1/err" &
  started=$!
}
# Ends the program the way the desktop does (SIGTERM), then waits for xvfb-run's status.
stop() {
  local pid
  pid=$(pgrep -P "$started" -x ostrane || true)
  [ -n "$pid" ] && kill -TERM "$pid"
  wait "$started"
}

# --- no display: status 101 and the one line ---
lay_out nodisplay
env -u DISPLAY -u WAYLAND_DISPLAY XDG_DATA_HOME="$work/nodisplay/xdg" "$work/nodisplay/bin/ostrane" \
  >/dev/null 2>"$work/nodisplay/err"
status=$?
[ $status -eq 101 ] || fail "no display: status $status, not 101"
grep -q '^ostrane: error while running the Ostrane Bible App: ' "$work/nodisplay/err" \
  || fail "no display: no error line: $(cat "$work/nodisplay/err")"
[ ! -e "$work/nodisplay/xdg/app.ostrane.BibleApp" ] || fail "no display: the data folder was made"

# --- first start: the data folder, the store and the cache; no line; SIGTERM ends with 0 ---
lay_out first
start first
data="$work/first/xdg/app.ostrane.BibleApp"
wait_for test -f "$data/content-verified.json" || fail "first start: no verification cache"
wait_for test -f "$data/ostrane.sqlite" || fail "first start: no annotation store"
wait_for window_shown || fail "first start: no window on the screen"
stop
status=$?
[ $status -eq 0 ] || fail "first start: status $status after SIGTERM"
[ -z "$(ostrane_lines "$work/first/err")" ] || fail "first start: $(ostrane_lines "$work/first/err")"

# --- an uncreatable data folder: the whole sentence in one line, no store, no cache ---
lay_out nodata
rmdir "$work/nodata/xdg"
echo "a file" >"$work/nodata/xdg"
start nodata
wait_for grep -q '^ostrane: The app could not create or write its data folder' "$work/nodata/err" \
  || fail "no data folder: no sentence"
wait_for window_shown || fail "no data folder: no refusal window on the screen"
stop
status=$?
[ $status -eq 0 ] || fail "no data folder: status $status after SIGTERM"
expected="ostrane: The app could not create or write its data folder, where your highlights, notes and settings are kept. Nothing is wrong with the scripture text. The folder is:

$work/nodata/xdg/app.ostrane.BibleApp

It may be read-only, or the disk may be full. Make it writable or free some space, then open the app again.

Detail: Not a directory"
# The sentence is seven lines; only they are read, whatever else the toolkit may print.
got=$(grep -A6 '^ostrane: ' "$work/nodata/err" || true)
[ "$got" = "$expected" ] || fail "no data folder: standard error was: $(cat "$work/nodata/err")"
[ "$(ostrane_lines "$work/nodata/err" | wc -l)" -eq 1 ] || fail "no data folder: not one line"

# --- a sync folder chosen earlier: the running app writes its own file within seconds ---
lay_out sync
mkdir -p "$work/sync/shared" "$work/sync/xdg/app.ostrane.BibleApp"
printf '{"grant":"folder","path":"%s"}\n{"cmd":"setSyncFolder","args":{"path":"%s"}}\n' "$work/sync/shared" "$work/sync/shared" \
  | "$bridge" --data-dir "$work/sync/xdg/app.ostrane.BibleApp" --content "$work/sync/bin/content/bsb.sqlite" \
      >"$work/sync/bridge.out" 2>&1 || fail "sync: bridge-run failed: $(cat "$work/sync/bridge.out")"
start sync
own_file() { ls "$work/sync/shared"/*.ostrane-annotations.json >/dev/null 2>&1; }
wait_for own_file || fail "sync: the own file was not written"
stop
[ -z "$(ostrane_lines "$work/sync/err")" ] || fail "sync: $(ostrane_lines "$work/sync/err")"

[ $failures -eq 0 ] && echo "program checks passed"
exit $failures
