#!/usr/bin/env bash
# Two data folders keep in step through one sync folder with the background sync loop running in
# ostrane-bridge-run: a highlight made in the first is written to its own file within seconds and
# imported by the second.
# Usage: sync_loop.sh BRIDGE_RUN CONTENT_DB WORK_DIR
set -uo pipefail
run=$1
content=$2
work=$3
rm -rf "$work"
mkdir -p "$work/shared"
shared="$work/shared"

# Waits up to a minute for a command to succeed.
wait_for() {
  for _ in $(seq 1 600); do
    "$@" && return 0
    sleep 0.1
  done
  return 1
}
own_file_has_highlight() { grep -qs '"amber"' "$shared"/*.ostrane-annotations.json; }
imported() { grep -q '"annotationsChanged"' "$work/b.out"; }

{
  printf '{"grant":"folder","path":"%s"}\n{"cmd":"setSyncFolder","args":{"path":"%s"}}\n' "$shared" "$shared"
  echo '{"cmd":"setHighlight","args":{"args":{"startVerseId":43003016,"endVerseId":43003016,"color":"amber"}}}'
  wait_for own_file_has_highlight
} | "$run" --data-dir "$work/a" --content "$content" --sync-loop >"$work/a.out" 2>"$work/a.err"
if ! own_file_has_highlight; then
  echo "FAIL: the first data folder's own file never showed the highlight"; cat "$work/a.err"; exit 1
fi

: >"$work/b.out"
{
  printf '{"grant":"folder","path":"%s"}\n{"cmd":"setSyncFolder","args":{"path":"%s"}}\n' "$shared" "$shared"
  wait_for imported
  echo '{"cmd":"listAllHighlights","args":{}}'
} | "$run" --data-dir "$work/b" --content "$content" --sync-loop >"$work/b.out" 2>"$work/b.err"
if ! imported; then
  echo "FAIL: the second data folder never imported the peer file"; cat "$work/b.out" "$work/b.err"; exit 1
fi
if ! tail -n 1 "$work/b.out" | grep -q '^{"ok":\[{.*"color":"amber"'; then
  echo "FAIL: the imported highlight is not listed"; cat "$work/b.out"; exit 1
fi
for side in a b; do
  if [ "$(cat "$work/$side.err")" != "ostrane-bridge-run: content verified" ]; then
    echo "FAIL: unexpected standard error in $side"; cat "$work/$side.err"; exit 1
  fi
done
echo "sync loop session passed"
