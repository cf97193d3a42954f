#pragma once
// Where a note is to go (read from the front end) and what a note holds (read and written).
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "json/json.hpp"
#include "ostrane/canon.hpp"
#include "ostrane/result.hpp"

namespace ostrane::model {

// The alternatives carry no member initialisers so the variants can be default-constructed
// inside their enclosing class; value-initialise them (Verse{}) to get zeros.

// Holds whatever numbers it was given; whether they name a verse, chapter or book of the canon
// is for the note store to decide.
struct NoteTarget {
  struct Verse {
    VerseId verse_id;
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
  // In declaration order; the tag "scope" is "verse", "chapter" or "book".
  std::variant<Verse, Chapter, Book> variant;
  bool operator==(const NoteTarget&) const = default;
};

struct NoteBody {
  struct Text {
    std::string text;
    bool operator==(const Text&) const = default;
  };
  // The drawing's encoded bytes and their media type, kept and compared as they are.
  struct Ink {
    std::vector<std::uint8_t> data;
    std::string mime;
    bool operator==(const Ink&) const = default;
  };
  // In declaration order; the tag "kind" is "text" or "ink".
  std::variant<Text, Ink> variant;
  bool operator==(const NoteBody&) const = default;
};

// {"scope":"verse","verseId":…}, {"scope":"chapter","book":…,"chapter":…}, {"scope":"book","book":…},
// or the array form with the tag first.
Result<NoteTarget> read_note_target(const json::Value& v);

// {"kind":"text","text":…} or {"kind":"ink","data":[…],"mime":…}, or the array form.
Result<NoteBody> read_note_body(const json::Value& v);

// Appends the compact object, tag first: {"kind":"text","text":…} / {"kind":"ink","data":[…],"mime":…}.
void write_json(std::string& out, const NoteBody& body);
void write_json(json::Writer& w, const NoteBody& body);

// The same members as an object value, held in ascending key order like every object value.
json::Value to_json_value(const NoteBody& body);

}  // namespace ostrane::model
