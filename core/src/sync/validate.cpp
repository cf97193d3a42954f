/*
 * Edits a parsed SyncFile in place and collects entries describing what was dropped or altered.
 * Highlights, notes and bookmarks are first filtered against the canon, then the survivors are
 * repaired; groups and group items name no verse, so only their tombstones are checked. The order
 * of the loops is the order of the report.
 */
#include "sync/validate.hpp"

#include <algorithm>

namespace ostrane::sync {
namespace {

constexpr const char* kNoVerse = "the canon has no such verse";
constexpr const char* kNoChapter = "the canon has no such chapter";
constexpr const char* kNoBook = "the canon has no such book";
constexpr const char* kLateTombstone =
    "its deletion is dated after its last edit; the deletion is kept and dated to the edit";
constexpr const char* kEmptySpan =
    "the highlight's span marks no words (its offsets are empty or run backwards); the highlight is kept on the "
    "whole verse";
constexpr const char* kNoteSpan =
    "this build's notes are anchored to whole verses (`upsertNote` carries no span); the note is kept on the "
    "whole verse";

model::DroppedRecord entry(const std::string& id, std::optional<VerseId> verse, std::string reason) {
  return model::DroppedRecord{id, verse, std::move(reason)};
}

// Keeps the elements for which keep() is true, in order.
template <class T, class F>
void retain(std::vector<T>& v, F keep) {
  // The keep functions also append to the report, which works because remove_if calls its
  // predicate exactly once per element.
  v.erase(std::remove_if(v.begin(), v.end(), [&](T& x) { return !keep(x); }), v.end());
}

}  // namespace

bool is_canon_verse(VerseId id) { return id >= 1 && canon::is_verse(id); }

bool is_canon_chapter(VerseId id) {
  // A chapter is named by an id whose verse part is 0; asking for its verse count doubles as the
  // test that it exists.
  return id >= 1 && verse_part(id) == 0 && canon::verse_count(book_part(id), chapter_part(id)).has_value();
}

bool is_canon_book(VerseId id) {
  return id >= 1 && chapter_part(id) == 0 && verse_part(id) == 0 && canon::book(book_part(id)) != nullptr;
}

// For example, "blue-2" passes, while "Blue", "2blue" and the empty string do not. Bytes outside
// ASCII never match, so the limit of 32 bytes is also one of 32 characters.
bool is_color_key(std::string_view key) {
  if (key.empty() || key.size() > 32 || key[0] < 'a' || key[0] > 'z') return false;
  return std::all_of(key.begin(), key.end(),
                     [](char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-'; });
}

// With an edit at 100 and a deletion at 150, the deletion becomes 100. A deletion at 100 or
// earlier is left alone, as is a record without one.
void clamp_tombstone(const std::string& id, std::optional<VerseId> verse_id, std::int64_t updated_at,
                     std::optional<std::int64_t>& deleted_at, std::vector<model::DroppedRecord>& out) {
  if (deleted_at && *deleted_at > updated_at) {
    deleted_at = updated_at;
    out.push_back(entry(id, verse_id, kLateTombstone));
  }
}

std::vector<model::DroppedRecord> normalise(SyncFile& file) {
  std::vector<model::DroppedRecord> out;

  retain(file.highlights, [&](const SyncHighlight& h) {
    // The verse is tested before the colour, so a highlight that fails both gets a single entry.
    if (!is_canon_verse(h.anchor.verse_id)) {
      out.push_back(entry(h.id, h.anchor.verse_id, kNoVerse));
      return false;
    }
    if (!is_color_key(h.color)) {
      out.push_back(entry(h.id, h.anchor.verse_id,
                          "its colour `" + h.color +
                              "` is not a colour key (lowercase letters, digits and hyphens); the highlight is "
                              "dropped"));
      return false;
    }
    return true;
  });
  // Runs after the filter, so a dropped highlight gets no second entry for its tombstone.
  for (auto& h : file.highlights) clamp_tombstone(h.id, h.anchor.verse_id, h.common.updated_at, h.common.deleted_at, out);
  for (auto& h : file.highlights) {
    // Offsets 5 to 5 and 7 to 3 lose their span; 3 to 7 keeps it. The offsets are compared only
    // with each other, not with the length of the verse.
    if (h.anchor.span && h.anchor.span->start_offset >= h.anchor.span->end_offset) {
      h.anchor.span.reset();
      out.push_back(entry(h.id, h.anchor.verse_id, kEmptySpan));
    }
  }

  retain(file.notes, [&](const SyncNote& n) {
    const VerseId target = n.anchor.verse_id;
    // The scope chooses which kind of id the note must hold; an unknown scope drops the note
    // whatever its id.
    if (n.scope == "verse") {
      if (!is_canon_verse(target)) { out.push_back(entry(n.id, target, kNoVerse)); return false; }
    } else if (n.scope == "chapter") {
      if (!is_canon_chapter(target)) { out.push_back(entry(n.id, target, kNoChapter)); return false; }
    } else if (n.scope == "book") {
      if (!is_canon_book(target)) { out.push_back(entry(n.id, target, kNoBook)); return false; }
    } else {
      out.push_back(entry(n.id, target,
                          "this build has no `" + n.scope + "` note scope \u2014 this note needs a newer version of Ostrane"));
      return false;
    }
    // Only reported here, since the filter sees the note as const; the loop below removes the
    // span. It comes after the checks so that a dropped note is not also reported as kept.
    if (n.anchor.span) out.push_back(entry(n.id, target, kNoteSpan));
    return true;
  });
  for (auto& n : file.notes) {
    n.anchor.span.reset();
    // A quote and its hash stay only on verse notes; chapter and book notes lose whatever the file
    // gave them.
    if (n.scope != "verse") {
      n.anchor.quote.clear();
      n.anchor.content_sha256.clear();
    }
    clamp_tombstone(n.id, n.anchor.verse_id, n.common.updated_at, n.common.deleted_at, out);
  }

  retain(file.bookmarks, [&](const SyncBookmark& b) {
    if (is_canon_verse(b.verse_id)) return true;
    out.push_back(entry(b.id, b.verse_id, kNoVerse));
    return false;
  });
  for (auto& b : file.bookmarks) clamp_tombstone(b.id, b.verse_id, b.common.updated_at, b.common.deleted_at, out);
  for (auto& g : file.bookmark_groups) clamp_tombstone(g.id, std::nullopt, g.common.updated_at, g.common.deleted_at, out);
  for (auto& i : file.group_items) clamp_tombstone(i.id, std::nullopt, i.common.updated_at, i.common.deleted_at, out);
  return out;
}

}  // namespace ostrane::sync
