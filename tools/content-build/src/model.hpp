#pragma once
// The content as the builder holds it between reading the sources and writing the database.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "ostrane/canon.hpp"

namespace ostrane::content_build {

// A words-of-Christ span in the owner's own scalar offsets, end exclusive.
struct WjSpan {
  std::uint32_t start = 0;
  std::uint32_t end = 0;
};

struct Segment {
  std::optional<VerseId> verse;  // none for heading and label text
  bool marker = false;
  bool anchor = false;
  std::string text;
  std::uint32_t verse_offset = 0;
  std::vector<WjSpan> wj;
};

struct HeadingRef {
  std::string label;
  VerseId start = 0;
  VerseId end = 0;
};

enum class HeadingKind : std::uint8_t { None, Section1, Section2, Major, Acrostic };

struct Block {
  std::string kind = "p";  // "p", "hdg" or "label"
  std::optional<int> poetry_level;
  bool refrain = false;
  bool declarative = false;
  bool superscription = false;
  HeadingKind heading = HeadingKind::None;
  std::vector<Segment> segments;
  std::vector<HeadingRef> refs;
  std::string place;  // where the block starts in the sources, for messages
};

struct Run {
  std::string text;
  bool italic = false;
  bool is_ref = false;
  std::optional<VerseId> target;  // a ref run without a target is shown as plain text
};

struct Footnote {
  std::string letter;
  VerseId verse = 0;
  std::vector<Run> runs;
  std::string place;
};

struct Chapter {
  int book = 0;
  int number = 0;
  std::vector<Block> blocks;
  std::vector<Footnote> footnotes;
};

struct OutlineEntry {
  int book = 0;
  int level = 1;
  std::optional<std::size_t> parent;  // index into the book's entries
  std::string marker;
  std::string title;
  std::string range_text;
  std::optional<VerseId> start;
  std::optional<VerseId> end;
};

struct TopicTarget {
  std::string label;
  VerseId start = 0;
  VerseId end = 0;
};

struct TopicEntry {
  std::string ref_text;
  std::vector<TopicTarget> targets;
};

struct Topic {
  std::optional<std::size_t> parent;  // index into the topic list
  std::string name;
  std::string path;
  int depth = 0;
  std::vector<TopicEntry> entries;
};

struct Meta {
  std::vector<std::pair<std::string, std::string>> values;  // key, value in writing order
};

struct Content {
  std::vector<Chapter> chapters;              // canon order
  std::map<VerseId, std::string> verse_text;  // every verse that has text
  std::vector<OutlineEntry> outline;          // grouped by book, in book order
  std::vector<Topic> topics;
  Meta meta;
  std::vector<std::string> notes;  // repairs made while reading, for the build report
  // The divine name (\nd, \+nd) is set in capitals: the runs converted per book, in verse text,
  // headings and notes alike, and for each verse that has one, how often each capitalised word
  // must stand in its built text (the converted runs plus the same word already in capitals).
  std::map<int, int> divine_name_runs;
  std::map<VerseId, std::map<std::string, int>> divine_name_words;
};

// Problems found while reading the sources; the build fails when any is left.
struct Problems {
  std::vector<std::string> list;
  void add(std::string text) { list.push_back(std::move(text)); }
  bool empty() const { return list.empty(); }
};

}  // namespace ostrane::content_build
