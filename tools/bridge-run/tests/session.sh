#!/usr/bin/env bash
# Drives ostrane-bridge-run through scripted sessions and compares every line it writes.
# Usage: session.sh BRIDGE_RUN CONTENT_DB WORK_DIR
set -uo pipefail
run=$1
content=$2
work=$3
rm -rf "$work"
mkdir -p "$work"
failures=0

# expect NAME "ARGS..." : feeds $work/NAME.in, compares stdout with $work/NAME.out and the one
# stderr line with $work/NAME.err
expect() {
  local name=$1
  shift
  # A command that blocked would never answer; the time limit turns that into a failure.
  timeout 120 "$run" "$@" <"$work/$name.in" >"$work/$name.got" 2>"$work/$name.got-err"
  local status=$?
  if [ $status -ne 0 ]; then
    echo "FAIL $name: exit status $status"; failures=$((failures + 1))
  fi
  if ! diff -u "$work/$name.out" "$work/$name.got"; then
    echo "FAIL $name: stdout differs"; failures=$((failures + 1))
  fi
  if ! diff -u "$work/$name.err" "$work/$name.got-err"; then
    echo "FAIL $name: stderr differs"; failures=$((failures + 1))
  fi
}

not_managed() {
  printf '{"err":"state not managed for field `state` on command `%s`. You must call `.manage()` before using this command"}\n' "$1"
}
missing() {  # command, part
  printf '{"err":"%s needs the %s, which is not in this build"}\n' "$1" "$2"
}
STORE="annotations store"
CONTENT="content database reader"
BOTH="content database reader and the annotations store"

# --- no data folder: no state at all; the shell's own commands still answer ---
cat >"$work/nodir.in" <<'IN'
{"cmd":"parseReference","args":{"input":"John 3:16"}}
{"cmd":"getBooks","args":{}}
{"cmd":"requestGoToVerse","args":{"verseId":43003016}}
{"cmd":"menuEnabledSet","args":{"enabled":{"copy":true}}}
{"cmd":"menuShortcutsSet","args":{"overrides":{}}}
{"cmd":"setBackConsumable","args":{"consumable":true}}
IN
{
  not_managed parseReference
  not_managed getBooks
  not_managed requestGoToVerse
  echo '{"ok":null}'
  echo '{"ok":null}'
  echo '{"ok":null}'
} >"$work/nodir.out"
echo "ostrane-bridge-run: no content" >"$work/nodir.err"
expect nodir --no-data-dir

# --- a data folder but no content: part-free commands work, the others name their part ---
cat >"$work/nocontent.in" <<'IN'
{"cmd":"parseReference","args":{"input":"John 3:16"}}
{"cmd":"parseReference","args":{"input":"no reference here"}}
{"cmd":"parseReference","args":{"input":"Jn 3:99"}}
{"cmd":"formatReference","args":{"range":{"startVerseId":43003016,"endVerseId":43003018},"style":"full"}}
{"cmd":"formatReference","args":{"range":[43021025,44001001],"style":"full"}}
{"cmd":"formatChapter","args":{"book":19,"chapter":117,"style":"full"}}
{"cmd":"formatChapter","args":{"book":67,"chapter":1,"style":"full"}}

{"cmd":"requestGoToVerse","args":{"verseId":43003016}}
{"cmd":"requestGoToVerse","args":{"verseId":99999999}}
{"cmd":"getBooks","args":{}}
{"cmd":"getChapter","args":{"book":43,"chapter":3}}
{"cmd":"getChapter","args":{"book":43}}
{"cmd":"getChapter","args":{"book":300,"chapter":3}}
{"cmd":"getChapter","bytes":true}
{"cmd":"getPassage","args":{"range":{"startVerseId":43003018,"endVerseId":43003016}}}
{"cmd":"quickSearch","args":{"q":"love"}}
{"cmd":"listHighlights","args":{"range":{"startVerseId":43003016,"endVerseId":43003018}}}
{"cmd":"setHighlight","args":{"args":{"startVerseId":43003016,"endVerseId":43003016,"color":"amber"}}}
{"cmd":"recordVisit","args":{"verseId":43003016}}
{"cmd":"getPref","args":{"key":"theme"}}
{"cmd":"exportAnnotations","args":{"path":"/tmp/x.json"}}
{"cmd":"setSyncFolder","args":{"path":null}}
{"cmd":"getSyncStatus"}
{"cmd":"getContentMeta","args":{}}
{"cmd":"getChapters","args":{}}
{"cmd":"openWindow","args":{"request":{"kind":"topics"}}}
{"cmd":"setBackConsumable","args":{"consumable":false}}
not json
IN
{
  echo '{"ok":{"status":"exact","value":{"range":{"start":43003016,"end":43003016},"clamped":false}}}'
  echo '{"ok":null}'
  echo '{"ok":{"status":"exact","value":{"range":{"start":43003036,"end":43003036},"clamped":true}}}'
  echo '{"ok":"John 3:16–18"}'
  echo '{"err":"invalid reference: a range may not span books: 43021025..44001001"}'
  echo '{"ok":"Psalm 117"}'
  echo '{"ok":null}'
  echo '{"ok":null}'
  echo '{"event":{"kind":"goToVerse","value":{"verseId":43003016}}}'
  echo '{"ok":null}'
  echo '{"event":{"kind":"goToVerse","value":{"verseId":99999999}}}'
  missing getBooks "$CONTENT"
  missing getChapter "$CONTENT"
  echo '{"err":"invalid args `chapter` for command `getChapter`: command getChapter missing required key chapter"}'
  echo '{"err":"invalid args `book` for command `getChapter`: invalid value: integer `300`, expected u8"}'
  echo '{"err":"invalid args `book` for command `getChapter`: command getChapter expected a value for key book but the IPC call used a bytes payload"}'
  echo '{"err":"invalid reference: range runs backwards: 43003018..43003016"}'
  missing quickSearch "$BOTH"
  missing listHighlights "$STORE"
  missing setHighlight "$BOTH"
  missing recordVisit "$STORE"
  missing getPref "$STORE"
  missing exportAnnotations "$BOTH"
  missing setSyncFolder "$STORE"
  missing getSyncStatus "$STORE"
  missing getContentMeta "$CONTENT"
  echo '{"err":"Command getChapters not found"}'
  echo '{"ok":"topics"}'
  echo '{"ok":null}'
  echo '{"err":"bridge-run: JSON error: expected ident at line 1 column 2"}'
} >"$work/nocontent.out"
echo "ostrane-bridge-run: no content" >"$work/nocontent.err"
expect nocontent --data-dir "$work/data-none"

# --- content that is missing, or does not match the expected digest ---
echo '{"cmd":"getBooks"}' >"$work/missing.in"
missing getBooks "$CONTENT" >"$work/missing.out"
echo "ostrane-bridge-run: content refused: Missing" >"$work/missing.err"
expect missing --data-dir "$work/data-missing" --content "$work/no-such.sqlite"

if [ -f "$content" ]; then
  cp "$work/missing.in" "$work/wrong.in"
  cp "$work/missing.out" "$work/wrong.out"
  echo "ostrane-bridge-run: content refused: TextDiffers" >"$work/wrong.err"
  expect wrong --data-dir "$work/data-wrong" --content "$content" \
    --expected-digest 0000000000000000000000000000000000000000000000000000000000000000
  if [ -e "$work/data-wrong/content-verified.json" ]; then
    echo "FAIL wrong: a failed check wrote the verification cache"; failures=$((failures + 1))
  fi

  # --- the real content, verified and attached; a second start passes from the cache ---
  cat >"$work/verified.in" <<'IN'
{"cmd":"formatChapter","args":{"book":43,"chapter":3,"style":"short"}}
{"cmd":"requestGoToVerse","args":{"verseId":19023001}}
{"cmd":"getPassage","args":{"range":[43003016,43003016]}}
{"cmd":"getChapter","args":{"book":43,"chapter":22}}
{"cmd":"setBookmark","args":{"args":{"verseId":43003016,"label":"","on":false}}}
IN
  {
    echo '{"ok":"John 3"}'
    echo '{"ok":null}'
    echo '{"event":{"kind":"goToVerse","value":{"verseId":19023001}}}'
    echo '{"ok":{"range":{"start":43003016,"end":43003016},"reference":"John 3:16","verses":[{"verseId":43003016,"reference":"John 3:16","text":"For God so loved the world that He gave His one and only Son, that everyone who believes in Him shall not perish but have eternal life.","omitted":false}]}}'
    echo '{"err":"invalid annotation: John has 21 chapters, not 22"}'
    echo '{"ok":null}'
    echo '{"event":{"kind":"annotationsChanged","value":{"verseIds":[43003016]}}}'
  } >"$work/verified.out"
  echo "ostrane-bridge-run: content verified" >"$work/verified.err"
  expect verified --data-dir "$work/data" --content "$content"
  [ -f "$work/data/content-verified.json" ] || { echo "FAIL verified: no verification cache"; failures=$((failures + 1)); }
  [ -f "$work/data/ostrane.sqlite" ] || { echo "FAIL verified: no annotations database"; failures=$((failures + 1)); }
  cp "$work/verified.in" "$work/again.in"
  cp "$work/verified.out" "$work/again.out"
  cp "$work/verified.err" "$work/again.err"
  expect again --data-dir "$work/data" --content "$content"

  # --- sync and export over the real content: folder choice, an import, the Markdown refusal ---
  mkdir -p "$work/shared"
  peer=0190f3a2-0000-7000-8000-00000000beef
  printf '%s' '{"format":"ostrane-annotations","version":1,"exportedAt":'$(date +%s%3N)',"device":{"id":"'$peer'","name":"Phone"},"contentVersion":"x","highlights":[{"id":"h1","anchor":{"verseId":43003016,"quote":"For God so loved the world","contentSha256":"s"},"color":"amber","createdAt":1,"updatedAt":2,"deviceId":"'$peer'","contentVersion":"x"}]}' >"$work/phone.json"
  cat >"$work/sync.in" <<IN
{"grant":"folder","path":"$work/absent"}
{"grant":"folder","path":"$work/shared"}
{"grant":"open","path":"$work/phone.json"}
{"grant":"open","path":"$work/absent.json"}
{"grant":"save","path":"$work/out.md"}
{"cmd":"setSyncFolder","args":{"path":"$work/absent"}}
{"cmd":"setSyncFolder","args":{"path":"$work/shared"}}
{"cmd":"importAnnotations","args":{"path":"$work/phone.json"}}
{"cmd":"importAnnotations","args":{"path":"$work/phone.json"}}
{"cmd":"importAnnotations","args":{"path":"$work/absent.json"}}
{"cmd":"exportMarkdown","args":{"path":"$work/out.md","currentBook":true}}
{"cmd":"setSyncFolder","args":{"path":null}}
IN
  {
    for _ in 1 2 3 4 5; do echo '{"ok":null}'; done
    echo '{"ok":{"status":"refused","value":{"reason":"'"$work"'/absent does not exist"}}}'
    echo '{"ok":{"status":"ok","value":{"path":"'"$work"'/shared"}}}'
    echo '{"ok":{"filesRead":1,"filesRejected":[],"highlightsAdded":1,"highlightsUpdated":0,"notesAdded":0,"notesUpdated":0,"bookmarksAdded":0,"bookmarksUpdated":0,"recordsDropped":[],"noteConflictsRecorded":0,"clockWarnings":[]}}'
    echo '{"event":{"kind":"annotationsChanged","value":{"verseIds":[]}}}'
    echo '{"ok":{"filesRead":1,"filesRejected":[],"highlightsAdded":0,"highlightsUpdated":0,"notesAdded":0,"notesUpdated":0,"bookmarksAdded":0,"bookmarksUpdated":0,"recordsDropped":[],"noteConflictsRecorded":0,"clockWarnings":[]}}'
    echo '{"event":{"kind":"annotationsChanged","value":{"verseIds":[]}}}'
    echo '{"err":"I/O error: No such file or directory"}'
    echo '{"err":"no such record: a reading place — open a chapter, then export its book"}'
    echo '{"ok":{"status":"ok","value":{"path":""}}}'
  } >"$work/sync.out"
  echo "ostrane-bridge-run: content verified" >"$work/sync.err"
  expect sync --data-dir "$work/data-sync" --content "$content"

  # --- the program's own files and places: refused promptly, and nothing on disk changes ---
  own=$work/own
  data=$own/data
  mkdir -p "$own/content" "$data/webview/LocalStorage" "$own/elsewhere"
  cp "$content" "$own/content/bsb.sqlite"
  echo '{"cmd":"getSyncStatus","args":{}}' | "$run" --data-dir "$data" --content "$own/content/bsb.sqlite" >/dev/null 2>&1
  echo '{"theme": "dark"}' >"$data/prefs.json"
  echo 'kept' >"$data/webview/LocalStorage/app.localstorage"
  ln -s "$data/ostrane.sqlite" "$own/link.json"
  ln -s "$data" "$own/alias"
  ln "$own/content/bsb.sqlite" "$own/hard.sqlite"
  mkfifo "$own/pipe.json"
  printf '%s' '{"format":"ostrane-annotations","version":1' >"$own/huge.json"
  truncate -s $((64 * 1024 * 1024 + 1)) "$own/huge.json"
  snapshot() {
    (cd "$own" && find . -path ./data/ostrane.sqlite-wal -prune -o -path ./data/ostrane.sqlite-shm -prune -o -print \
      | sort && find . -type f ! -name 'ostrane.sqlite*' -exec sha256sum {} + | sort && stat -c '%n %F' pipe.json)
  }
  snapshot >"$work/own.before"
  targets=("$data/ostrane.sqlite" "$data/ostrane.sqlite-wal" "$data/ostrane.sqlite-shm" "$data/prefs.json"
           "$data/content-verified.json" "$data/webview/LocalStorage/app.localstorage" "$data/webview/new.json"
           "$own/content/bsb.sqlite" "$own/link.json" "$own/alias/ostrane.sqlite" "$own/hard.sqlite")
  {
    for t in "${targets[@]}" "$own/pipe.json" /dev/null; do printf '{"grant":"save","path":"%s"}\n' "$t"; done
    for t in "${targets[@]}"; do printf '{"cmd":"exportAnnotations","args":{"path":"%s"}}\n' "$t"; done
    printf '{"cmd":"exportMarkdown","args":{"path":"%s","currentBook":false}}\n' "$data/ostrane.sqlite" "$own/pipe.json" /dev/null
    printf '{"cmd":"exportAnnotations","args":{"path":"%s"}}\n' "$own/pipe.json" /dev/null
    printf '{"grant":"open","path":"%s"}\n{"cmd":"importAnnotations","args":{"path":"%s"}}\n' "$own/huge.json" "$own/huge.json"
    for f in "$data" "$data/webview" "$own/alias" "$own/content" "$own/content/" "$own/elsewhere"; do
      printf '{"grant":"folder","path":"%s"}\n{"cmd":"setSyncFolder","args":{"path":"%s"}}\n' "$f" "$f"
    done
    echo '{"cmd":"listAllHighlights","args":{}}'
  } >"$work/own.in"
  own_file() { printf '{"err":"%s is one of Ostrane'"'"'s own files, so an export will not write over it. Choose another name."}\n' "$1"; }
  not_regular() { printf '{"err":"%s is not a regular file, so an export will not write over it. Choose another name."}\n' "$1"; }
  {
    for _ in "${targets[@]}" 1 2; do echo '{"ok":null}'; done
    for t in "${targets[@]}"; do own_file "$t"; done
    own_file "$data/ostrane.sqlite"
    for t in "$own/pipe.json" /dev/null "$own/pipe.json" /dev/null; do not_regular "$t"; done
    echo '{"ok":null}'
    echo '{"err":"'"$own"'/huge.json is larger than 64 MB, more than any annotations file holds, so it was not read."}'
    for f in "$data" "$data/webview" "$own/alias"; do
      echo '{"ok":null}'
      echo '{"ok":{"status":"refused","value":{"reason":"'"$f"' is Ostrane'"'"'s data folder or inside it. Choose a folder of its own for syncing."}}}'
    done
    for f in "$own/content" "$own/content/"; do
      echo '{"ok":null}'
      echo '{"ok":{"status":"refused","value":{"reason":"'"$f"' is the folder of Ostrane'"'"'s content database or inside it. Choose a folder of its own for syncing."}}}'
    done
    echo '{"ok":null}'
    echo '{"ok":{"status":"ok","value":{"path":"'"$own"'/elsewhere"}}}'
    echo '{"ok":[]}'
  } >"$work/own.out"
  echo "ostrane-bridge-run: content verified" >"$work/own.err"
  expect own --data-dir "$data" --content "$own/content/bsb.sqlite"
  snapshot >"$work/own.after"
  diff -u "$work/own.before" "$work/own.after" || { echo "FAIL own: files changed on disk"; failures=$((failures + 1)); }
  [ "$(head -c 15 "$data/ostrane.sqlite")" = "SQLite format 3" ] || { echo "FAIL own: the database was overwritten"; failures=$((failures + 1)); }
elif [ "${OSTRANE_CONTENT_BUILT:-}" = 1 ]; then
  echo "FAIL: $content is missing, though this build makes it"; failures=$((failures + 1))
else
  echo "note: $content is not built; the sessions over real content were skipped"
fi

if [ $failures -ne 0 ]; then
  echo "$failures check(s) failed"
  exit 1
fi
echo "all sessions passed"
