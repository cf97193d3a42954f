/*
 * Defines value types for chapters, passages, search results, topics and edition data, along with
 * their writers. The records own their strings and lists, so a copy does not depend on its origin.
 * Larger records nest smaller ones: a chapter holds blocks, a block holds segments, and a chapter
 * result carries either a chapter or a reason. Each type has a writer for a string and one for a
 * streaming writer, and nested records go through the second. Adding a member does not add it to
 * the JSON; the writer has to be extended as well.
 */
#pragma once
// Records of the content library and their compact JSON writers. The front end reads these by
// key, so key names, order and null handling are part of the contract.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "json/json.hpp"
#include "ostrane/canon.hpp"
#include "model/json_text.hpp"
#include "refs/json_forms.hpp"
#include "refs/verse_range.hpp"

namespace ostrane::model {

// Written as "p", "hdg" and "label" by a switch over these enumerators, which has to grow with
// them.
enum class BlockKind : std::uint8_t { P, Hdg, Label };

struct Segment {
  // Empty when the segment belongs to no verse id; written as null, not as 0.
  std::optional<VerseId> verse_id;
  bool marker = false;
  bool anchor = false;
  std::string text;
  std::uint32_t verse_offset = 0;
  // Written with the reference module's span form; an empty list gives [].
  std::vector<Span> wj;
};

struct Block {
  std::int64_t id = 0;
  std::uint32_t ord = 0;
  BlockKind kind = BlockKind::P;
  // Empty and 0 are different values here: the first is written as null, the second as 0.
  std::optional<std::uint8_t> poetry_level;
  bool refrain = false;
  bool declarative = false;
  bool superscription = false;
  std::vector<Segment> segments;
};

// One piece of a footnote, with the kind deciding how text and target are to be read. The
// factories below keep the members in step with the kind, so prefer them to filling the struct by
// hand.
struct FootnoteRun {
  enum class Kind : std::uint8_t { Text, Italic, Ref };
  Kind kind = Kind::Text;
  std::string text;               // the text of a text or italic run; the label of a ref run
  std::optional<VerseId> target;  // ref runs only

  // The factories fill the struct by member order (kind, text, target), so reordering the members
  // means changing all three. A plain or italic run gets no target.
  static FootnoteRun plain(std::string t) { return {Kind::Text, std::move(t), std::nullopt}; }
  static FootnoteRun italic(std::string t) { return {Kind::Italic, std::move(t), std::nullopt}; }
  // The target may be empty even for a ref run; the label is then written beside a null target.
  static FootnoteRun ref(std::string label, std::optional<VerseId> target) {
    return {Kind::Ref, std::move(label), target};
  }
  bool operator==(const FootnoteRun&) const = default;
};

struct Footnote {
  std::int64_t id = 0;
  std::string letter;
  // Links the note to its verse by id, as the note is held by the chapter and not by a segment.
  VerseId verse_id = 0;
  std::vector<FootnoteRun> runs;
};

struct Chapter {
  std::uint8_t book = 0;
  std::uint16_t number = 0;
  std::vector<Block> blocks;
  std::vector<Footnote> footnotes;
  // Verse numbers, not verse ids: they are 16-bit values and are written as bare integers.
  std::vector<std::uint16_t> omitted;
};

// Either a chapter or the reason it could not be read. It is a plain struct and not a variant, so
// both members always exist and status says which one counts.
struct ChapterResult {
  enum class Status : std::uint8_t { Ok, Unreadable };
  // Starts as Unreadable, so a default-built result with an empty chapter does not pass for a good
  // one.
  Status status = Status::Unreadable;
  Chapter chapter;     // Ok only
  std::string reason;  // Unreadable only

  // Takes the chapter by value and moves it in, so a caller that moves its chapter in avoids
  // copying the block lists. The reason stays empty.
  static ChapterResult ok(Chapter c) { return {Status::Ok, std::move(c), {}}; }
  static ChapterResult unreadable(std::string why) { return {Status::Unreadable, {}, std::move(why)}; }
  bool is_ok() const { return status == Status::Ok; }
};

// A cross reference under a heading; a topic entry's link has the same shape and JSON form.
struct HeadingRef {
  std::string label;
  VerseId start_verse_id = 0;
  VerseId end_verse_id = 0;
  bool operator==(const HeadingRef&) const = default;
};
using TopicTarget = HeadingRef;

struct OutlineEntry {
  std::int64_t id = 0;
  // None for an entry without a parent. Entries refer to each other by id and do not nest, so an
  // outline travels as a flat list.
  std::optional<std::int64_t> parent_id;
  std::uint8_t level = 0;
  std::string marker;
  std::string title;
  std::string range_text;
  // The two ids are separate optionals and nothing here ties them together, so check each before
  // use.
  std::optional<VerseId> start_verse_id;
  std::optional<VerseId> end_verse_id;
};

struct BookSummary {
  std::uint8_t id = 0;
  std::string name;
  std::string ref_name;
  std::string slug;
  std::string abbrev;
  std::string testament;
  // A count of chapters, not a list; the writer gives it as a number.
  std::uint16_t chapters = 0;
  VerseId first_verse_id = 0;
  VerseId last_verse_id = 0;
};

struct PassageVerse {
  VerseId verse_id = 0;
  std::string reference;
  std::string text;
  // Kept beside the text so that an omitted verse can still have its own entry in a passage.
  bool omitted = false;
};

struct Passage {
  VerseRange range;
  std::string reference;
  std::vector<PassageVerse> verses;
};

struct VerseHit {
  VerseId verse_id = 0;
  std::string text;
  std::vector<Span> ranges;
};

struct BookCount {
  std::uint8_t book = 0;
  std::string name;
  std::uint32_t count = 0;
};

struct SearchPage {
  std::vector<VerseHit> hits;
  // Set by whoever builds the page; it is not derived from hits or by_book.
  std::uint32_t total = 0;
  std::vector<BookCount> by_book;
};

struct TopicHit {
  std::int64_t topic_id = 0;
  std::string path;
  bool operator==(const TopicHit&) const = default;
};

struct TopicEntry {
  std::string ref_text;
  // TopicTarget is an alias of HeadingRef, so a member added for headings turns up here too.
  std::vector<TopicTarget> targets;
  bool operator==(const TopicEntry&) const = default;
};

struct Topic {
  std::int64_t id = 0;
  std::string path;
  std::string name;
  std::uint32_t depth = 0;
  std::vector<TopicEntry> entries;
  // Holds id and path only, so a topic does not contain its subtopics and the type is not
  // recursive.
  std::vector<TopicHit> children;
};

struct TopicSection {
  std::int64_t topic_id = 0;
  std::string path;
  std::vector<TopicEntry> entries;
};

struct TopicLetter {
  std::string letter;
  std::uint32_t count = 0;
  bool operator==(const TopicLetter&) const = default;
};

// Reference is the zero value and the default in ContentMeta. JSON uses the names from
// edition_name, so the numbers do not appear there.
enum class Edition : std::uint8_t { Reference, Reader };
const char* edition_name(Edition e);

struct ContentMeta {
  Edition edition = Edition::Reference;
  std::uint32_t schema_version = 0;
  std::string source_tag;
  std::string source_commit;
  // Held as text and written unchanged; nothing here parses or checks it as a time.
  std::string built_at;
  std::string verses_sha256;
  std::uint32_t verse_count = 0;
};

struct Credits {
  std::string scripture_text;
  std::string this_edition;
  // The only credit that may be absent; it is then written as null, while the others are written
  // as strings even when empty.
  std::optional<std::string> compilation;
  std::string typography;
};

// Writers: each appends the record's compact JSON to out, or writes it into a streaming
// writer (for nesting in larger records). They never fail. Spans and ranges are written by the
// reference module's writers (refs::write_json).
void write_json(std::string& out, BlockKind v);
// The list and optional templates in json_text.hpp find these overloads beside the types, so they
// have to stay in this namespace.
void write_json(std::string& out, const Segment& v);
void write_json(std::string& out, const Block& v);
void write_json(std::string& out, const FootnoteRun& v);
void write_json(std::string& out, const Footnote& v);
void write_json(std::string& out, const Chapter& v);
void write_json(std::string& out, const ChapterResult& v);
void write_json(std::string& out, const HeadingRef& v);
void write_json(std::string& out, const OutlineEntry& v);
void write_json(std::string& out, const BookSummary& v);
void write_json(std::string& out, const PassageVerse& v);
void write_json(std::string& out, const Passage& v);
void write_json(std::string& out, const VerseHit& v);
void write_json(std::string& out, const BookCount& v);
void write_json(std::string& out, const SearchPage& v);
void write_json(std::string& out, const TopicHit& v);
void write_json(std::string& out, const TopicEntry& v);
void write_json(std::string& out, const Topic& v);
void write_json(std::string& out, const TopicSection& v);
void write_json(std::string& out, const TopicLetter& v);
void write_json(std::string& out, Edition v);
void write_json(std::string& out, const ContentMeta& v);
void write_json(std::string& out, const Credits& v);

// Use these when the record is the value of a key or an element of an open array; the writer must
// be at a point where a value is due.
void write_json(json::Writer& w, BlockKind v);
void write_json(json::Writer& w, const Segment& v);
void write_json(json::Writer& w, const Block& v);
void write_json(json::Writer& w, const FootnoteRun& v);
void write_json(json::Writer& w, const Footnote& v);
void write_json(json::Writer& w, const Chapter& v);
void write_json(json::Writer& w, const ChapterResult& v);
void write_json(json::Writer& w, const HeadingRef& v);
void write_json(json::Writer& w, const OutlineEntry& v);
void write_json(json::Writer& w, const BookSummary& v);
void write_json(json::Writer& w, const PassageVerse& v);
void write_json(json::Writer& w, const Passage& v);
void write_json(json::Writer& w, const VerseHit& v);
void write_json(json::Writer& w, const BookCount& v);
void write_json(json::Writer& w, const SearchPage& v);
void write_json(json::Writer& w, const TopicHit& v);
void write_json(json::Writer& w, const TopicEntry& v);
void write_json(json::Writer& w, const Topic& v);
void write_json(json::Writer& w, const TopicSection& v);
void write_json(json::Writer& w, const TopicLetter& v);
void write_json(json::Writer& w, Edition v);
void write_json(json::Writer& w, const ContentMeta& v);
void write_json(json::Writer& w, const Credits& v);

}  // namespace ostrane::model
