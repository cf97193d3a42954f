/*
 * Converts reference types to and from JSON. Each type has one writer on json::Writer, which the
 * string overloads reuse through append_compact; ranges, spans and anchors can also become a
 * json::Value. Results with several outcomes are written as a tag plus a value object whose
 * members depend on the tag. Reading covers spans, anchors and the reference style, with the two
 * records accepted as objects or arrays.
 */
#include "refs/json_forms.hpp"

#include "json/read.hpp"

namespace ostrane::refs {
namespace {

// NoCandidateFits leaves the switch and takes the final return, as would a value outside the enum.
const char* reason_name(InvalidReason::Kind k) {
  switch (k) {
    case InvalidReason::Kind::NoSuchChapter: return "noSuchChapter";
    case InvalidReason::Kind::VerseNumbersStartAtOne: return "verseNumbersStartAtOne";
    case InvalidReason::Kind::RangeRunsBackwards: return "rangeRunsBackwards";
    case InvalidReason::Kind::NoCandidateFits: break;
  }
  return "noCandidateFits";
}

const char* status_name(JumpResult::Kind k) {
  switch (k) {
    case JumpResult::Kind::Exact: return "exact";
    case JumpResult::Kind::Ambiguous: return "ambiguous";
    case JumpResult::Kind::Invalid: break;
  }
  return "invalid";
}

// Renders into a writer of its own and appends the result, so text already in out stays. The
// writer argument selects the json::Writer overload, not the string one that called.
template <class T>
void append_compact(std::string& out, const T& v) {
  json::Writer w(json::Writer::Style::Compact);
  write_json(w, v);
  out += w.str();
}

// The array forms of spans and anchors name the record for every wrong length, longer ones too.
template <class R>
Result<R> read_record(const json::RecordReader<R>& reader, const json::Value& v) {
  // Objects take the reader's usual path. An array gets the same message for too few and too many
  // elements; for Span, with its two fields, that is "struct Span with 2 elements".
  if (!v.is_array()) return reader.read(v);
  const std::string expected =
      "struct " + reader.name() + " with " + std::to_string(reader.size()) + " elements";
  return reader.read_elements(v.as_array(), {expected, expected});
}

// Null is a successful read of no span, while a malformed span is an error. Null has to be handled
// first, because read_span expects a record.
Result<std::optional<Span>> read_optional_span(const json::Value& v) {
  if (v.is_null()) return std::optional<Span>{};
  return std::optional<Span>(TRY(read_span(v)));
}

}  // namespace

void write_json(json::Writer& w, const VerseRange& v) {
  w.begin_object().key("start").integer(v.start).key("end").integer(v.end).end_object();
}

void write_json(json::Writer& w, const Span& v) {
  w.begin_object().key("startOffset").uinteger(v.start_offset).key("endOffset").uinteger(v.end_offset).end_object();
}

void write_json(json::Writer& w, const Anchor& v) {
  w.begin_object().key("verseId").integer(v.verse_id).key("quote").string(v.quote);
  w.key("contentSha256").string(v.content_sha256).key("span");
  if (v.span) {
    write_json(w, *v.span);
  } else {
    w.null();
  }
  w.end_object();
}

void write_json(json::Writer& w, const InvalidReason& v) {
  w.begin_object().key("kind").string(reason_name(v.kind)).key("value").begin_object();
  // Each kind writes just its own members, inside the value object opened above and closed after
  // the switch.
  switch (v.kind) {
    case InvalidReason::Kind::NoSuchChapter:
      w.key("book").string(v.book).key("chapter").uinteger(v.chapter).key("chapters").uinteger(v.chapters);
      break;
    case InvalidReason::Kind::VerseNumbersStartAtOne:
      w.key("book").string(v.book).key("chapter").uinteger(static_cast<std::uint16_t>(v.chapter));
      break;
    case InvalidReason::Kind::RangeRunsBackwards:
      w.key("book").string(v.book);
      break;
    case InvalidReason::Kind::NoCandidateFits:
      w.key("tried").begin_array();
      // The tried reasons go through this same function, so each is a full tagged object and may
      // hold further reasons of its own.
      for (const InvalidReason& r : v.tried) write_json(w, r);
      w.end_array();
      break;
  }
  w.end_object().end_object();
}

void write_json(json::Writer& w, const BookCandidate& v) {
  w.begin_object().key("number").uinteger(v.number).key("name").string(v.name);
  w.key("refName").string(v.ref_name).key("abbrev").string(v.abbrev).key("target");
  write_json(w, v.target);
  w.end_object();
}

// Range and clamped belong to Exact, candidates to Ambiguous and reason to Invalid; members of the
// other kinds are not written even if set. An invalid result holds a second tagged object under
// reason.
void write_json(json::Writer& w, const JumpResult& v) {
  w.begin_object().key("status").string(status_name(v.kind)).key("value").begin_object();
  switch (v.kind) {
    case JumpResult::Kind::Exact:
      w.key("range");
      write_json(w, v.range);
      w.key("clamped").boolean(v.clamped);
      break;
    case JumpResult::Kind::Ambiguous:
      w.key("candidates").begin_array();
      for (const BookCandidate& c : v.candidates) write_json(w, c);
      w.end_array();
      break;
    case JumpResult::Kind::Invalid:
      w.key("reason");
      write_json(w, v.reason);
      break;
  }
  w.end_object().end_object();
}

void write_json(json::Writer& w, const ReferenceSuggestion& v) {
  w.begin_object().key("reference").string(v.reference).key("range");
  write_json(w, v.range);
  w.end_object();
}

void write_json(std::string& out, const VerseRange& v) { append_compact(out, v); }
void write_json(std::string& out, const Span& v) { append_compact(out, v); }
void write_json(std::string& out, const Anchor& v) { append_compact(out, v); }
void write_json(std::string& out, const InvalidReason& v) { append_compact(out, v); }
void write_json(std::string& out, const BookCandidate& v) { append_compact(out, v); }
void write_json(std::string& out, const JumpResult& v) { append_compact(out, v); }
void write_json(std::string& out, const ReferenceSuggestion& v) { append_compact(out, v); }

json::Value to_json_value(const VerseRange& v) {
  json::Value o = json::Value::object();
  o.add("start", json::Value::integer(v.start)).add("end", json::Value::integer(v.end));
  return o;
}

json::Value to_json_value(const Span& v) {
  json::Value o = json::Value::object();
  o.add("startOffset", json::Value::uinteger(v.start_offset)).add("endOffset", json::Value::uinteger(v.end_offset));
  return o;
}

// An object value keeps its keys in ascending order, so this one holds contentSha256, quote, span,
// verseId, while the streaming writer starts with verseId. The two outputs are equal as JSON but
// not byte for byte.
json::Value to_json_value(const Anchor& v) {
  json::Value o = json::Value::object();
  o.add("verseId", json::Value::integer(v.verse_id)).add("quote", json::Value(v.quote));
  o.add("contentSha256", json::Value(v.content_sha256));
  o.add("span", v.span ? to_json_value(*v.span) : json::Value());
  return o;
}

Result<Span> read_span(const json::Value& v) {
  static const json::RecordReader<Span> reader = json::RecordReader<Span>("Span")
                                                     .field("startOffset", &Span::start_offset, json::read_u32)
                                                     .field("endOffset", &Span::end_offset, json::read_u32);
  return read_record(reader, v);
}

// Field order fixes the array form: verseId, quote, contentSha256, span. Just the span may be
// null.
Result<Anchor> read_anchor(const json::Value& v) {
  static const json::RecordReader<Anchor> reader =
      json::RecordReader<Anchor>("Anchor")
          .field("verseId", &Anchor::verse_id, json::read_i32)
          .field("quote", &Anchor::quote, json::read_string)
          .field("contentSha256", &Anchor::content_sha256, json::read_string)
          .optional("span", &Anchor::span, read_optional_span);
  return read_record(reader, v);
}

// Names are matched to enumerators by position, so REF_STYLE_NAMES must keep the order of
// RefStyle: "compact" at index 2 gives Compact.
Result<RefStyle> read_ref_style(const json::Value& v) {
  return json::read_unit_enum<RefStyle>(v, REF_STYLE_NAMES);
}

}  // namespace ostrane::refs
