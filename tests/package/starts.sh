#!/usr/bin/env bash
# Unpacks the package into a scratch root, as dpkg would install it, and starts the program from
# there with a data folder of its own, under the X server this runs in.
#   reader:  the content verifies, the reader window opens and paints the first chapter, the
#            annotation store is made
#   refusal: the content file is removed; the refusal window opens, paints its sentence, and the
#            program keeps running
# Either way the window's WM_CLASS is the application id and, as its class, the desktop entry's
# StartupWMClass; the program ends with status 0 on SIGTERM and writes no "ostrane: " line.
# Usage: starts.sh reader|refusal DEB WORK_DIR TEXT_LINES_TOOL
set -uo pipefail
mode=$1
deb=$2
work=$3
text_lines=$4
tools=(xdotool xprop)
# shellcheck source-path=SCRIPTDIR source=installed.sh
source "$(dirname "$0")/installed.sh"
data="$work/xdg/app.ostrane.BibleApp"
[ "$mode" = refusal ] && rm "$root/usr/lib/ostrane-bible-app/content/bsb.sqlite"

XDG_DATA_HOME="$work/xdg" GSETTINGS_BACKEND=memory NO_AT_BRIDGE=1 "$root/usr/bin/ostrane-bible-app" >"$work/out" 2>"$work/err" &
pid=$!
stop() { kill -0 "$pid" 2>/dev/null && kill -TERM "$pid"; }
trap stop EXIT

# Polls for up to a minute; fails at once when the program has ended. A probe may leave what it
# last saw in $seen for the failure.
seen=""
wait_for() {
  local what=$1
  shift
  for _ in $(seq 1 600); do
    "$@" && return 0
    if ! kill -0 "$pid" 2>/dev/null; then
      wait "$pid"
      fail "the program ended with status $? before $what"
    fi
    sleep 0.1
  done
  fail "no $what within a minute${seen:+ (last seen: $seen)}"
}
window_of() { xdotool search --onlyvisible --pid "$pid" --name "^$title\$" 2>/dev/null | head -1; }
# A search can come back empty while the program's windows come and go at its start (seen once: the
# window found, then none), so the window and its size are taken together, once both came.
geometry=""
has_window() {
  win=$(window_of) && [ -n "$win" ] && geometry=$(xdotool getwindowgeometry --shell "$win" 2>/dev/null) &&
    [[ $geometry == *WIDTH=* ]]
}
wait_for "window titled '$title'" has_window
eval "$geometry"

if [ "$mode" = reader ]; then
  ready() { [ -f "$data/content-verified.json" ] && [ -f "$data/ostrane.sqlite" ]; }
  wait_for "verification record and annotation store" ready
  # The refusal window is the only other first surface, and it is 620 x 400.
  [ "$WIDTH" -ge 1000 ] && [ "$HEIGHT" -ge 700 ] || fail "the window is ${WIDTH}x$HEIGHT, not the reader's"
  # The loading screen shows about a dozen lines of text; the first chapter, even under the
  # first start's tour, fills the window with over thirty.
  min_lines=20
else
  [ "$WIDTH" = 620 ] && [ "$HEIGHT" = 400 ] || fail "the window is ${WIDTH}x$HEIGHT, not the refusal window's 620x400"
  [ -e "$data/ostrane.sqlite" ] && fail "the annotation store was opened without verified content"
  # The menu bar is one line; the sentence is several more.
  min_lines=3
fi
painted() { text=$("$text_lines" "$win") && seen="$text lines" && [ "$text" -ge "$min_lines" ]; }
wait_for "$min_lines lines of text painted in the window" painted
# None at all is such an empty search (the window was just found and painted): it is asked again.
for _ in 1 2 3 4 5; do
  count=$(xdotool search --onlyvisible --pid "$pid" --name "^$title\$" 2>/dev/null | wc -l)
  [ "$count" != 0 ] && break
  sleep 0.2
done
[ "$count" = 1 ] || fail "$count windows are shown, not one"

wm_class=$(xprop -id "$win" WM_CLASS)
startup=$(sed -n 's/^StartupWMClass=//p' "$root/usr/share/applications/app.ostrane.BibleApp.desktop")
[ -n "$startup" ] || fail "the desktop entry has no StartupWMClass"
[ "$wm_class" = "WM_CLASS(STRING) = \"app.ostrane.BibleApp\", \"$startup\"" ] ||
  fail "the window's $wm_class is not the application id with the desktop entry's StartupWMClass $startup"

kill -0 "$pid" 2>/dev/null || fail "the program ended while its window was shown"
trap - EXIT
kill -TERM "$pid"
wait "$pid"
status=$?
[ $status -eq 0 ] || fail "the program ended with status $status"
lines=$(grep '^ostrane: ' "$work/err")
[ -z "$lines" ] || fail "the program wrote: $lines"
echo "the installed program showed its $mode window (${WIDTH}x$HEIGHT, $text lines of text, $wm_class) and ended cleanly"
