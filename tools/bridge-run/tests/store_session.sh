#!/usr/bin/env bash
# Highlights on John 3:16 through ostrane-bridge-run over the real content: set, list, clear,
# with the events each write emits. Ids and times vary, so they are masked before comparing.
# Usage: store_session.sh BRIDGE_RUN CONTENT_DB WORK_DIR
set -uo pipefail
run=$1
content=$2
work=$3
if [ ! -f "$content" ]; then
  if [ "${OSTRANE_CONTENT_BUILT:-}" = 1 ]; then
    echo "FAIL: $content is missing, though this build makes it"
    exit 1
  fi
  echo "note: $content is not built; the highlight session was skipped"
  exit 0
fi
rm -rf "$work"
mkdir -p "$work"

text='For God so loved the world that He gave His one and only Son, that everyone who believes in Him shall not perish but have eternal life.'
sha=$(printf '%s' "$text" | sha256sum | cut -d' ' -f1)

cat >"$work/in" <<'IN'
{"cmd":"setHighlight","args":{"args":{"startVerseId":43003016,"endVerseId":43003016,"color":"amber"}}}
{"cmd":"listHighlights","args":{"range":{"startVerseId":43003016,"endVerseId":43003016}}}
{"cmd":"setHighlight","args":{"args":{"startVerseId":43003016,"endVerseId":43003016,"startOffset":5,"endOffset":6,"color":"sky"}}}
{"cmd":"setHighlight","args":{"args":{"startVerseId":43003016,"endVerseId":43003016,"color":"Red"}}}
{"cmd":"clearHighlight","args":{"range":{"startVerseId":43003016,"endVerseId":43003016}}}
{"cmd":"listHighlights","args":{"range":[43003016,43003016]}}
{"cmd":"setPref","args":{"args":{"key":"theme","value":"dark"}}}
{"cmd":"getPref","args":{"key":"theme"}}
IN
whole="{\"id\":\"ID\",\"anchor\":{\"verseId\":43003016,\"quote\":\"$text\",\"contentSha256\":\"$sha\",\"span\":null},\"color\":\"amber\",\"updatedAt\":T,\"deleted\":false,\"stale\":false}"
god="{\"id\":\"ID\",\"anchor\":{\"verseId\":43003016,\"quote\":\"God\",\"contentSha256\":\"$sha\",\"span\":{\"startOffset\":4,\"endOffset\":7}},\"color\":\"sky\",\"updatedAt\":T,\"deleted\":false,\"stale\":false}"
event='{"event":{"kind":"annotationsChanged","value":{"verseIds":[43003016]}}}'
{
  echo "{\"ok\":[$whole]}"
  echo "$event"
  echo "{\"ok\":[$whole]}"
  echo "{\"ok\":[$god]}"
  echo "$event"
  echo '{"err":"invalid annotation: `Red` is not a colour key. `Highlight.color` is a key such as `yellow`, never a literal — a literal would need a migration when the ramp lands (L6)."}'
  echo '{"ok":1}'
  echo "$event"
  echo '{"ok":[]}'
  echo '{"ok":null}'
  echo '{"ok":"dark"}'
} >"$work/want"

"$run" --data-dir "$work/data" --content "$content" <"$work/in" >"$work/raw" 2>"$work/err"
status=$?
failures=0
[ $status -eq 0 ] || { echo "FAIL: exit status $status"; failures=$((failures + 1)); }
# The id is the same in every answer; mask it and the times.
ids=$(grep -oE '"id":"[0-9a-f-]{36}"' "$work/raw" | sort -u | wc -l)
[ "$ids" -eq 1 ] || { echo "FAIL: expected one highlight id, found $ids"; failures=$((failures + 1)); }
sed -E 's/"id":"[0-9a-f-]{36}"/"id":"ID"/g; s/"updatedAt":[0-9]+/"updatedAt":T/g' "$work/raw" >"$work/got"
diff -u "$work/want" "$work/got" || { echo "FAIL: answers differ"; failures=$((failures + 1)); }
if [ $failures -ne 0 ]; then
  cat "$work/err"
  exit 1
fi
echo "highlight session passed"
