#pragma once
// What the annotation store answers the front end: highlights, notes, bookmarks, groups,
// positions, offers, recent passages, note hits and note conflicts, with their compact JSON
// forms (keys in declared order, every key written, an absent value as null).
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <variant>

#include "json/json.hpp"
#include "model/json_text.hpp"
#include "model/note_target.hpp"
#include "ostrane/canon.hpp"
#include "refs/verse_range.hpp"

namespace ostrane::model {

// Times are milliseconds since the Unix epoch; ids are the records' UUID texts.

// What a stored note is attached to; written with the tag "scope" first.
struct NoteAnchor {
  struct Verse {
    Anchor anchor;
    bool operator==(const Verse&) const = default;
  };
  struct Chapter {
    std::uint8_t book;
    std::uint16_t chapter;
    bool operator==(const Chapter&) const = default;
  };
  struct Book {
    std::uint8_t book;
    bool operator==(const Book&) const = default;
  };
  std::variant<Verse, Chapter, Book> variant;
  bool operator==(const NoteAnchor&) const = default;
};

struct Note {
  std::string id;
  NoteAnchor anchor;
  NoteBody body;
  std::int64_t updated_at = 0;
  bool deleted = false;
  bool stale = false;
  bool operator==(const Note&) const = default;
};

struct NoteEntry {
  Note note;
  std::string reference;
  std::string heading;
  bool operator==(const NoteEntry&) const = default;
};

// A losing note body, kept when two devices changed one note.
struct NoteConflict {
  std::string id;
  std::string note_id;
  NoteBody body;
  std::int64_t updated_at = 0;
  std::string device_id;
  std::string device_name;
  bool seen = false;
  bool operator==(const NoteConflict&) const = default;
};

struct Highlight {
  std::string id;
  Anchor anchor;  // span none: the whole verse
  std::string color;
  std::int64_t updated_at = 0;
  bool deleted = false;
  bool stale = false;
  bool operator==(const Highlight&) const = default;
};

struct HighlightEntry {
  Highlight highlight;
  std::string reference;
  std::string book;
  bool operator==(const HighlightEntry&) const = default;
};

struct NoteHit {
  std::string note_id;
  VerseId verse_id = 0;
  std::string excerpt;
  std::uint32_t match_start = 0;  // scalar values inside the excerpt, end exclusive
  std::uint32_t match_end = 0;
  bool operator==(const NoteHit&) const = default;
};

struct Bookmark {
  std::string id;
  VerseId verse_id = 0;
  std::string label;
  std::string reference;
  std::string preview;
  std::int64_t updated_at = 0;
  bool deleted = false;
  bool operator==(const Bookmark&) const = default;
};

struct BookmarkGroup {
  std::string id;
  std::string name;
  std::vector<std::string> bookmark_ids;  // in the group's order
  std::int64_t updated_at = 0;
  bool deleted = false;
  bool operator==(const BookmarkGroup&) const = default;
};

struct Position {
  std::string scope;
  VerseId verse_id = 0;
  std::int64_t updated_at = 0;
  bool operator==(const Position&) const = default;
};

struct ContinueOffer {
  std::string device_id;
  std::string device_name;
  VerseId verse_id = 0;
  std::string reference;
  std::int64_t updated_at = 0;
  bool operator==(const ContinueOffer&) const = default;
};

struct RecentPassage {
  VerseId verse_id = 0;
  std::string reference;
  bool operator==(const RecentPassage&) const = default;
};

// Appends the record's compact JSON. Never fails; text that is not valid UTF-8 is written
// with U+FFFD in place of the bad bytes.
void write_json(std::string& out, const NoteAnchor& v);
void write_json(std::string& out, const Note& v);
void write_json(std::string& out, const NoteEntry& v);
void write_json(std::string& out, const NoteConflict& v);
void write_json(std::string& out, const Highlight& v);
void write_json(std::string& out, const HighlightEntry& v);
void write_json(std::string& out, const NoteHit& v);
void write_json(std::string& out, const Bookmark& v);
void write_json(std::string& out, const BookmarkGroup& v);
void write_json(std::string& out, const Position& v);
void write_json(std::string& out, const ContinueOffer& v);
void write_json(std::string& out, const RecentPassage& v);

// The same forms into a streaming writer, for nesting inside larger records.
void write_json(json::Writer& w, const NoteAnchor& v);
void write_json(json::Writer& w, const Note& v);
void write_json(json::Writer& w, const NoteEntry& v);
void write_json(json::Writer& w, const NoteConflict& v);
void write_json(json::Writer& w, const Highlight& v);
void write_json(json::Writer& w, const HighlightEntry& v);
void write_json(json::Writer& w, const NoteHit& v);
void write_json(json::Writer& w, const Bookmark& v);
void write_json(json::Writer& w, const BookmarkGroup& v);
void write_json(json::Writer& w, const Position& v);
void write_json(json::Writer& w, const ContinueOffer& v);
void write_json(json::Writer& w, const RecentPassage& v);


}  // namespace ostrane::model
