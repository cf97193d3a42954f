/*
 * Reads note targets and note bodies from tagged JSON objects, and writes bodies back out. Reading
 * takes two passes over the same value: the first turns the tag into an index, the second reads
 * the fields of the variant that index selects. Bodies can be written to a stream, to a string or
 * into a JSON value tree.
 */
#include "model/note_target.hpp"

#include <array>
#include <string_view>

#include "json/read.hpp"

namespace ostrane::model {

namespace {

// The positions are the case numbers in read_note_target, so reordering these names means changing
// its switch too.
constexpr std::array<std::string_view, 3> kScopes{"verse", "chapter", "book"};
constexpr std::array<std::string_view, 2> kKinds{"text", "ink"};

}  // namespace

Result<NoteTarget> read_note_target(const json::Value& v) {
  using T = NoteTarget;
  static const json::RecordReader<T::Verse> verse =
      json::RecordReader<T::Verse>("NoteTarget::Verse").field("verseId", &T::Verse::verse_id, json::read_i32);
  static const json::RecordReader<T::Chapter> chapter =
      json::RecordReader<T::Chapter>("NoteTarget::Chapter")
          .field("book", &T::Chapter::book, json::read_u8)
          .field("chapter", &T::Chapter::chapter, json::read_u16);
  static const json::RecordReader<T::Book> book =
      json::RecordReader<T::Book>("NoteTarget::Book").field("book", &T::Book::book, json::read_u8);

  // With {"scope":"chapter","book":1,"chapter":3} the tag is at index 1, so the chapter reader
  // runs and gives book 1, chapter 3. The default case is index 2, book.
  switch (TRY(json::read_internal_tag(v, "scope", kScopes, "NoteTarget"))) {
    case 0: return T{TRY(json::read_variant_fields(v, verse))};
    case 1: return T{TRY(json::read_variant_fields(v, chapter))};
    default: return T{TRY(json::read_variant_fields(v, book))};
  }
}

Result<NoteBody> read_note_body(const json::Value& v) {
  using B = NoteBody;
  static const json::RecordReader<B::Text> text =
      json::RecordReader<B::Text>("NoteBody::Text").field("text", &B::Text::text, json::read_string);
  static const json::RecordReader<B::Ink> ink =
      json::RecordReader<B::Ink>("NoteBody::Ink")
          .field("data", &B::Ink::data, json::read_bytes)
          .field("mime", &B::Ink::mime, json::read_string);

  // Index 0 is "text" in kKinds; the other index, 1, is ink and is read below.
  if (TRY(json::read_internal_tag(v, "kind", kKinds, "NoteBody")) == 0) {
    return B{TRY(json::read_variant_fields(v, text))};
  }
  return B{TRY(json::read_variant_fields(v, ink))};
}

void write_json(json::Writer& w, const NoteBody& body) {
  w.begin_object();
  if (const auto* t = std::get_if<NoteBody::Text>(&body.variant)) {
    w.key("kind").string("text").key("text").string(t->text);
  } else {
    const auto& ink = std::get<NoteBody::Ink>(body.variant);
    w.key("kind").string("ink").key("data").begin_array();
    // Each byte becomes a number from 0 to 255, so the bytes 1 and 255 give [1,255] and not a
    // string.
    for (std::uint8_t b : ink.data) w.uinteger(b);
    w.end_array().key("mime").string(ink.mime);
  }
  w.end_object();
}

void write_json(std::string& out, const NoteBody& body) {
  json::Writer w;
  write_json(w, body);
  // Appends to what out already holds, after the body is complete in a writer of its own.
  out += w.str();
}

json::Value to_json_value(const NoteBody& body) {
  json::Value v = json::Value::object();
  if (const auto* t = std::get_if<NoteBody::Text>(&body.variant)) {
    v.add("kind", "text").add("text", t->text);
  } else {
    const auto& ink = std::get<NoteBody::Ink>(body.variant);
    json::Array data;
    data.reserve(ink.data.size());
    for (std::uint8_t b : ink.data) data.push_back(json::Value::uinteger(b));
    // Ink keys are added in the order data, kind, mime, while the text writers give kind, data,
    // mime. The array is moved in, so data must not be used afterwards.
    v.add("data", json::Value(std::move(data))).add("kind", "ink").add("mime", ink.mime);
  }
  return v;
}

}  // namespace ostrane::model
