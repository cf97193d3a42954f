#!/usr/bin/env bash
# The installed program, which has no developer tools, offers its pages to no inspector outside
# it, whatever its environment asks for. It is started from a scratch root with one of
# WEBKIT_INSPECTOR_SERVER, WEBKIT_INSPECTOR_HTTP_SERVER and WEBKIT_INSPECTOR_PIPE set; once its
# reader window is up, nothing listens at the address given, and no process it started holds the
# variable.
# Usage: inspector.sh VARIABLE DEB WORK_DIR
set -uo pipefail
variable=$1
deb=$2
work=$3
tools=(xdotool)
# shellcheck source-path=SCRIPTDIR source=installed.sh
source "$(dirname "$0")/installed.sh"

# A port nothing listens on now.
free_port() {
  local port
  for _ in $(seq 1 50); do
    port=$((20000 + RANDOM % 40000))
    (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null || { echo "$port"; return; }
  done
  fail "no free port"
}
# The process and everything under it.
tree() {
  local p=$1 c
  echo "$p"
  for c in $(cat /proc/"$p"/task/*/children 2>/dev/null); do tree "$c"; done
}

port=$(free_port)
env "$variable=127.0.0.1:$port" XDG_DATA_HOME="$work/xdg" GSETTINGS_BACKEND=memory NO_AT_BRIDGE=1 \
  "$root/usr/bin/ostrane-bible-app" >"$work/out" 2>"$work/err" &
pid=$!
trap 'kill -0 "$pid" 2>/dev/null && kill -TERM "$pid"' EXIT
shown=
for _ in $(seq 1 600); do
  kill -0 "$pid" 2>/dev/null || fail "$variable: the program ended before its window was shown"
  shown=$(xdotool search --onlyvisible --pid "$pid" --name "^$title\$" 2>/dev/null | head -1)
  [ -n "$shown" ] && [ -f "$work/xdg/app.ostrane.BibleApp/ostrane.sqlite" ] && break
  sleep 0.1
done
[ -n "$shown" ] || fail "$variable: no window titled '$title' within a minute"
(exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null && fail "$variable: something listens at 127.0.0.1:$port"
# The program's own /proc environ is the block it started with; what it dropped shows in the
# processes it started after.
started=$(tree "$pid" | tail -n +2)
[ -n "$started" ] || fail "$variable: no web process to look at"
for p in $started; do
  tr '\0' '\n' <"/proc/$p/environ" | grep -q "^$variable=" && fail "$variable: process $p ($(cat /proc/$p/comm)) holds it"
done
trap - EXIT
kill -TERM "$pid"
wait "$pid"
status=$?
[ $status -eq 0 ] || fail "$variable: the program ended with status $status"
echo "$variable: nothing listened and no process held it"
