/*
 * Writes annotation records as JSON objects with fixed keys in a fixed order. The writer overloads
 * nest, so an entry writes its note or highlight through that record's own overload inside the
 * object it has open. Strings taken from records pass through one helper that repairs invalid
 * UTF-8, while keys and scope literals go to the writer directly. The string overloads at the end
 * run the same code on a temporary writer and append the result.
 */
#include "model/annotation_records.hpp"

#include "refs/json_forms.hpp"
#include "text/utf8.hpp"

namespace ostrane::model {

namespace {

// Gives the writer valid UTF-8 only, and converts only when the check fails. It returns void, so a
// chain of writer calls has to stop at the key before it. Inside, text:: still means the
// namespace, because lookup before :: ignores functions.
void text(json::Writer& w, std::string_view s) {
  if (text::is_valid_utf8(s)) {
    w.string(s);
  } else {
    w.string(text::to_valid_utf8(s));
  }
}

// Whatever out already holds is kept. Passing a Writer selects the writer overload of write_json,
// so the string overloads that call this do not call themselves again.
template <class T>
void append(std::string& out, const T& v) {
  json::Writer w;
  write_json(w, v);
  out += w.str();
}

}  // namespace

// The scope value tells a reader which keys follow: a chapter anchor with book 43 and chapter 3
// becomes {"scope":"chapter","book":43,"chapter":3}. A verse anchor nests its own object under
// "anchor" instead.
void write_json(json::Writer& w, const NoteAnchor& v) {
  w.begin_object();
  if (const auto* verse = std::get_if<NoteAnchor::Verse>(&v.variant)) {
    w.key("scope").string("verse").key("anchor");
    refs::write_json(w, verse->anchor);
  } else if (const auto* chapter = std::get_if<NoteAnchor::Chapter>(&v.variant)) {
    w.key("scope").string("chapter").key("book").uinteger(chapter->book).key("chapter").uinteger(chapter->chapter);
  } else {
    // The last case is taken without a test. std::get throws std::bad_variant_access if the
    // variant does not hold a Book, so a new alternative needs its own branch above.
    w.key("scope").string("book").key("book").uinteger(std::get<NoteAnchor::Book>(v.variant).book);
  }
  w.end_object();
}

// A deleted or stale note is still written in full, with the flags beside it; leaving such notes
// out is up to the caller.
void write_json(json::Writer& w, const Note& v) {
  w.begin_object().key("id");
  text(w, v.id);
  w.key("anchor");
  write_json(w, v.anchor);
  w.key("body");
  model::write_json(w, v.body);
  w.key("updatedAt").integer(v.updated_at);
  w.key("deleted").boolean(v.deleted);
  w.key("stale").boolean(v.stale);
  w.end_object();
}

void write_json(json::Writer& w, const NoteEntry& v) {
  w.begin_object().key("note");
  write_json(w, v.note);
  w.key("reference");
  text(w, v.reference);
  w.key("heading");
  text(w, v.heading);
  w.end_object();
}

// The conflict has its own id, and noteId names the note it belongs to. The body is written by the
// same call as in Note, so both have one form.
void write_json(json::Writer& w, const NoteConflict& v) {
  w.begin_object().key("id");
  text(w, v.id);
  w.key("noteId");
  text(w, v.note_id);
  w.key("body");
  model::write_json(w, v.body);
  w.key("updatedAt").integer(v.updated_at);
  w.key("deviceId");
  text(w, v.device_id);
  w.key("deviceName");
  text(w, v.device_name);
  w.key("seen").boolean(v.seen);
  w.end_object();
}

void write_json(json::Writer& w, const Highlight& v) {
  w.begin_object().key("id");
  text(w, v.id);
  w.key("anchor");
  refs::write_json(w, v.anchor);
  w.key("color");
  text(w, v.color);
  w.key("updatedAt").integer(v.updated_at);
  w.key("deleted").boolean(v.deleted);
  w.key("stale").boolean(v.stale);
  w.end_object();
}

// Here book is text, unlike the number under the same key in a note anchor.
void write_json(json::Writer& w, const HighlightEntry& v) {
  w.begin_object().key("highlight");
  write_json(w, v.highlight);
  w.key("reference");
  text(w, v.reference);
  w.key("book");
  text(w, v.book);
  w.end_object();
}

// The match bounds are written as stored, with no check against the excerpt.
void write_json(json::Writer& w, const NoteHit& v) {
  w.begin_object().key("noteId");
  text(w, v.note_id);
  w.key("verseId").integer(v.verse_id);
  w.key("excerpt");
  text(w, v.excerpt);
  w.key("matchStart").uinteger(v.match_start);
  w.key("matchEnd").uinteger(v.match_end);
  w.end_object();
}

void write_json(json::Writer& w, const Bookmark& v) {
  w.begin_object().key("id");
  text(w, v.id);
  w.key("verseId").integer(v.verse_id);
  w.key("label");
  text(w, v.label);
  w.key("reference");
  text(w, v.reference);
  w.key("preview");
  text(w, v.preview);
  w.key("updatedAt").integer(v.updated_at);
  w.key("deleted").boolean(v.deleted);
  w.end_object();
}

// Ids keep their stored order, and a group without bookmarks still writes an empty array, so the
// key is present either way.
void write_json(json::Writer& w, const BookmarkGroup& v) {
  w.begin_object().key("id");
  text(w, v.id);
  w.key("name");
  text(w, v.name);
  w.key("bookmarkIds").begin_array();
  for (const auto& id : v.bookmark_ids) text(w, id);
  w.end_array();
  w.key("updatedAt").integer(v.updated_at);
  w.key("deleted").boolean(v.deleted);
  w.end_object();
}

void write_json(json::Writer& w, const Position& v) {
  w.begin_object().key("scope");
  text(w, v.scope);
  w.key("verseId").integer(v.verse_id);
  w.key("updatedAt").integer(v.updated_at);
  w.end_object();
}

void write_json(json::Writer& w, const ContinueOffer& v) {
  w.begin_object().key("deviceId");
  text(w, v.device_id);
  w.key("deviceName");
  text(w, v.device_name);
  w.key("verseId").integer(v.verse_id);
  w.key("reference");
  text(w, v.reference);
  w.key("updatedAt").integer(v.updated_at);
  w.end_object();
}

void write_json(json::Writer& w, const RecentPassage& v) {
  w.begin_object().key("verseId").integer(v.verse_id);
  w.key("reference");
  text(w, v.reference);
  w.end_object();
}

// Each overload needs a matching writer overload above, since append passes the record on to it.
void write_json(std::string& out, const NoteAnchor& v) { append(out, v); }
void write_json(std::string& out, const Note& v) { append(out, v); }
void write_json(std::string& out, const NoteEntry& v) { append(out, v); }
void write_json(std::string& out, const NoteConflict& v) { append(out, v); }
void write_json(std::string& out, const Highlight& v) { append(out, v); }
void write_json(std::string& out, const HighlightEntry& v) { append(out, v); }
void write_json(std::string& out, const NoteHit& v) { append(out, v); }
void write_json(std::string& out, const Bookmark& v) { append(out, v); }
void write_json(std::string& out, const BookmarkGroup& v) { append(out, v); }
void write_json(std::string& out, const Position& v) { append(out, v); }
void write_json(std::string& out, const ContinueOffer& v) { append(out, v); }
void write_json(std::string& out, const RecentPassage& v) { append(out, v); }

}  // namespace ostrane::model
