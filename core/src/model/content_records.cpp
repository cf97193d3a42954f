/*
 * Writes content library records as compact JSON. The streaming overloads do the real work: each
 * opens an object, writes its keys in a fixed order and calls the writers of the records nested in
 * it. The string overloads at the end all go through one helper, which lends the caller's buffer
 * to a streaming writer and takes it back. Calls must keep to the JSON nesting, so each key is
 * followed by exactly one value and each begin by its end.
 */
#include "model/content_records.hpp"

#include <string_view>

#include "json/json.hpp"

namespace ostrane::model {
using json::literals::operator""_key;

namespace {

// The element's writer is found by overload at instantiation, so a new record type works here once
// it has a streaming write_json. An empty list comes out as [].
template <class T>
void write_list(json::Writer& w, const std::vector<T>& list) {
  w.begin_array();
  for (const T& item : list) write_json(w, item);
  w.end_array();
}

// Spans are written by the reference module, so they need this overload. As an exact match that is
// not a template, it is chosen over the general one for a vector of Span.
void write_list(json::Writer& w, const std::vector<Span>& list) {
  w.begin_array();
  for (const Span& item : list) refs::write_json(w, item);
  w.end_array();
}

// Writes null for an empty optional, so a stored 0 and an absent value stay distinct: 0 gives 0,
// none gives null.
template <class T>
void opt_integer(json::Writer& w, const std::optional<T>& v) {
  if (v) w.integer(*v);
  else w.null();
}

// The text form continues the caller's buffer, so a record is written once, never copied.
template <class T>
void append(std::string& out, const T& v) {
  // The caller's string is moved from here until take() hands it back, so nothing may read it in
  // between. Passing the Writer picks the streaming overload, which keeps this from calling itself
  // through the string overloads.
  json::Writer w(std::move(out));
  write_json(w, v);
  // The result holds the caller's earlier text followed by the new record; without this assignment
  // the caller would lose both.
  out = w.take();
}

}  // namespace

// The names are part of the JSON contract, not derived from the enumerators. A new kind needs its
// own case, because a kind without one writes nothing and would leave the block's "kind" key with
// no value.
void write_json(json::Writer& w, BlockKind v) {
  switch (v) {
    case BlockKind::P: w.string("p"); return;
    case BlockKind::Hdg: w.string("hdg"); return;
    case BlockKind::Label: w.string("label"); return;
  }
}

// A segment without a verse id still writes the key, with null as its value.
void write_json(json::Writer& w, const Segment& v) {
  w.begin_object().key("verseId"_key);
  opt_integer(w, v.verse_id);
  w.key("marker"_key).boolean(v.marker);
  w.key("anchor"_key).boolean(v.anchor);
  w.key("text"_key).string(v.text);
  w.key("verseOffset"_key).uinteger(v.verse_offset);
  w.key("wj"_key);
  write_list(w, v.wj);
  w.end_object();
}

// The id is signed and goes through integer, while ord is unsigned and goes through uinteger.
// Segments keep the order of the vector.
void write_json(json::Writer& w, const Block& v) {
  w.begin_object().key("id"_key).integer(v.id);
  w.key("ord"_key).uinteger(v.ord);
  w.key("kind"_key);
  write_json(w, v.kind);
  w.key("poetryLevel"_key);
  opt_integer(w, v.poetry_level);
  w.key("refrain"_key).boolean(v.refrain);
  w.key("declarative"_key).boolean(v.declarative);
  w.key("superscription"_key).boolean(v.superscription);
  w.key("segments"_key);
  write_list(w, v.segments);
  w.end_object();
}

// Text and italic runs carry a plain string as value, while a ref run carries an object. A ref
// labelled "a" with no target gives {"kind":"ref","value":{"label":"a","target":null}}.
void write_json(json::Writer& w, const FootnoteRun& v) {
  w.begin_object().key("kind"_key);
  switch (v.kind) {
    case FootnoteRun::Kind::Text:
      w.string("text").key("value"_key).string(v.text);
      break;
    case FootnoteRun::Kind::Italic:
      w.string("italic").key("value"_key).string(v.text);
      break;
    case FootnoteRun::Kind::Ref:
      w.string("ref").key("value"_key).begin_object().key("label"_key).string(v.text).key("target"_key);
      opt_integer(w, v.target);
      // Closes only the inner value object; the run's own object is closed after the switch for
      // all three kinds.
      w.end_object();
      break;
  }
  w.end_object();
}

void write_json(json::Writer& w, const Footnote& v) {
  w.begin_object().key("id"_key).integer(v.id);
  w.key("letter"_key).string(v.letter);
  w.key("verseId"_key).integer(v.verse_id);
  w.key("runs"_key);
  write_list(w, v.runs);
  w.end_object();
}

// Blocks and footnotes are written as two separate lists; a footnote names its verse by id and is
// not nested in a block.
void write_json(json::Writer& w, const Chapter& v) {
  w.begin_object().key("book"_key).uinteger(v.book);
  w.key("number"_key).uinteger(v.number);
  w.key("blocks"_key);
  write_list(w, v.blocks);
  w.key("footnotes"_key);
  write_list(w, v.footnotes);
  w.key("omitted"_key).begin_array();
  // Bare numbers have no write_json overload, so this list is written by hand and not through
  // write_list.
  for (const std::uint16_t verse : v.omitted) w.uinteger(verse);
  w.end_array();
  w.end_object();
}

// Uses the same status and value pair for both outcomes, so a reader can branch on status first.
// An unreadable chapter gives {"status":"unreadable","value":{"reason":"..."}}, and its empty
// chapter member is not written.
void write_json(json::Writer& w, const ChapterResult& v) {
  w.begin_object().key("status"_key);
  if (v.status == ChapterResult::Status::Ok) {
    w.string("ok").key("value"_key);
    write_json(w, v.chapter);
  } else {
    w.string("unreadable").key("value"_key).begin_object().key("reason"_key).string(v.reason).end_object();
  }
  w.end_object();
}

void write_json(json::Writer& w, const HeadingRef& v) {
  w.begin_object().key("label"_key).string(v.label);
  w.key("startVerseId"_key).integer(v.start_verse_id);
  w.key("endVerseId"_key).integer(v.end_verse_id);
  w.end_object();
}

// Parent and verse ids are each null on their own when absent; an entry may have a range text and
// no ids.
void write_json(json::Writer& w, const OutlineEntry& v) {
  w.begin_object().key("id"_key).integer(v.id);
  w.key("parentId"_key);
  opt_integer(w, v.parent_id);
  w.key("level"_key).uinteger(v.level);
  w.key("marker"_key).string(v.marker);
  w.key("title"_key).string(v.title);
  w.key("rangeText"_key).string(v.range_text);
  w.key("startVerseId"_key);
  opt_integer(w, v.start_verse_id);
  w.key("endVerseId"_key);
  opt_integer(w, v.end_verse_id);
  w.end_object();
}

void write_json(json::Writer& w, const BookSummary& v) {
  w.begin_object().key("id"_key).uinteger(v.id);
  w.key("name"_key).string(v.name);
  w.key("refName"_key).string(v.ref_name);
  w.key("slug"_key).string(v.slug);
  w.key("abbrev"_key).string(v.abbrev);
  w.key("testament"_key).string(v.testament);
  w.key("chapters"_key).uinteger(v.chapters);
  w.key("firstVerseId"_key).integer(v.first_verse_id);
  w.key("lastVerseId"_key).integer(v.last_verse_id);
  w.end_object();
}

void write_json(json::Writer& w, const PassageVerse& v) {
  w.begin_object().key("verseId"_key).integer(v.verse_id);
  w.key("reference"_key).string(v.reference);
  w.key("text"_key).string(v.text);
  w.key("omitted"_key).boolean(v.omitted);
  w.end_object();
}

// The range takes the reference module's form, called by its qualified name, and is followed by
// the verses in vector order.
void write_json(json::Writer& w, const Passage& v) {
  w.begin_object().key("range"_key);
  refs::write_json(w, v.range);
  w.key("reference"_key).string(v.reference);
  w.key("verses"_key);
  write_list(w, v.verses);
  w.end_object();
}

void write_json(json::Writer& w, const VerseHit& v) {
  w.begin_object().key("verseId"_key).integer(v.verse_id);
  w.key("text"_key).string(v.text);
  w.key("ranges"_key);
  write_list(w, v.ranges);
  w.end_object();
}

void write_json(json::Writer& w, const BookCount& v) {
  w.begin_object().key("book"_key).uinteger(v.book);
  w.key("name"_key).string(v.name);
  w.key("count"_key).uinteger(v.count);
  w.end_object();
}

// The total is written as stored and not counted from hits, so the two may differ.
void write_json(json::Writer& w, const SearchPage& v) {
  w.begin_object().key("hits"_key);
  write_list(w, v.hits);
  w.key("total"_key).uinteger(v.total);
  w.key("byBook"_key);
  write_list(w, v.by_book);
  w.end_object();
}

void write_json(json::Writer& w, const TopicHit& v) {
  w.begin_object().key("topicId"_key).integer(v.topic_id);
  w.key("path"_key).string(v.path);
  w.end_object();
}

// Targets are HeadingRef values under another name, so they come out with label, startVerseId and
// endVerseId.
void write_json(json::Writer& w, const TopicEntry& v) {
  w.begin_object().key("refText"_key).string(v.ref_text);
  w.key("targets"_key);
  write_list(w, v.targets);
  w.end_object();
}

// Children are written as id and path only, not as whole topics, so this goes one level down and
// does not recurse.
void write_json(json::Writer& w, const Topic& v) {
  w.begin_object().key("id"_key).integer(v.id);
  w.key("path"_key).string(v.path);
  w.key("name"_key).string(v.name);
  w.key("depth"_key).uinteger(v.depth);
  w.key("entries"_key);
  write_list(w, v.entries);
  w.key("children"_key);
  write_list(w, v.children);
  w.end_object();
}

void write_json(json::Writer& w, const TopicSection& v) {
  w.begin_object().key("topicId"_key).integer(v.topic_id);
  w.key("path"_key).string(v.path);
  w.key("entries"_key);
  write_list(w, v.entries);
  w.end_object();
}

void write_json(json::Writer& w, const TopicLetter& v) {
  w.begin_object().key("letter"_key).string(v.letter);
  w.key("count"_key).uinteger(v.count);
  w.end_object();
}

// Returns a string literal, which the caller must not free. Any value other than Reader gives
// "reference", so a third edition would need its own branch here.
const char* edition_name(Edition e) { return e == Edition::Reader ? "reader" : "reference"; }

void write_json(json::Writer& w, Edition v) { w.string(edition_name(v)); }

void write_json(json::Writer& w, const ContentMeta& v) {
  w.begin_object().key("edition"_key);
  write_json(w, v.edition);
  w.key("schemaVersion"_key).uinteger(v.schema_version);
  w.key("sourceTag"_key).string(v.source_tag);
  w.key("sourceCommit"_key).string(v.source_commit);
  w.key("builtAt"_key).string(v.built_at);
  w.key("versesSha256"_key).string(v.verses_sha256);
  w.key("verseCount"_key).uinteger(v.verse_count);
  w.end_object();
}

void write_json(json::Writer& w, const Credits& v) {
  w.begin_object().key("scriptureText"_key).string(v.scripture_text);
  w.key("thisEdition"_key).string(v.this_edition);
  w.key("compilation"_key);
  // An absent compilation gives null, while an empty string gives "", so the two stay apart for
  // the front end.
  if (v.compilation) w.string(*v.compilation);
  else w.null();
  w.key("typography"_key).string(v.typography);
  w.end_object();
}

// These overloads make the types TextWritable for json_text.hpp, so to_json and its list and
// optional forms accept them. Each one only forwards; a change of form belongs in the streaming
// overload.
void write_json(std::string& out, BlockKind v) { append(out, v); }
void write_json(std::string& out, const Segment& v) { append(out, v); }
void write_json(std::string& out, const Block& v) { append(out, v); }
void write_json(std::string& out, const FootnoteRun& v) { append(out, v); }
void write_json(std::string& out, const Footnote& v) { append(out, v); }
void write_json(std::string& out, const Chapter& v) { append(out, v); }
void write_json(std::string& out, const ChapterResult& v) { append(out, v); }
void write_json(std::string& out, const HeadingRef& v) { append(out, v); }
void write_json(std::string& out, const OutlineEntry& v) { append(out, v); }
void write_json(std::string& out, const BookSummary& v) { append(out, v); }
void write_json(std::string& out, const PassageVerse& v) { append(out, v); }
void write_json(std::string& out, const Passage& v) { append(out, v); }
void write_json(std::string& out, const VerseHit& v) { append(out, v); }
void write_json(std::string& out, const BookCount& v) { append(out, v); }
void write_json(std::string& out, const SearchPage& v) { append(out, v); }
void write_json(std::string& out, const TopicHit& v) { append(out, v); }
void write_json(std::string& out, const TopicEntry& v) { append(out, v); }
void write_json(std::string& out, const Topic& v) { append(out, v); }
void write_json(std::string& out, const TopicSection& v) { append(out, v); }
void write_json(std::string& out, const TopicLetter& v) { append(out, v); }
void write_json(std::string& out, Edition v) { append(out, v); }
void write_json(std::string& out, const ContentMeta& v) { append(out, v); }
void write_json(std::string& out, const Credits& v) { append(out, v); }

}  // namespace ostrane::model
