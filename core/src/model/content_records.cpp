#include "model/content_records.hpp"

#include <string_view>

#include "json/json.hpp"

namespace ostrane::model {
namespace {

// Small appenders shared by the writers: each writes one value; keys carry their own
// separators so the record writers read like the record's table.
void key(std::string& out, std::string_view k, bool first = false) {
  if (!first) out.push_back(',');
  out.push_back('"');
  out.append(k);
  out += "\":";
}
void str(std::string& out, std::string_view s) { json::append_escaped(out, s); }
void num(std::string& out, std::int64_t v) { out += std::to_string(v); }
void unum(std::string& out, std::uint64_t v) { out += std::to_string(v); }
void flag(std::string& out, bool b) { out += b ? "true" : "false"; }
template <class T>
void opt_num(std::string& out, const std::optional<T>& v) {
  if (v) out += std::to_string(*v);
  else out += "null";
}

}  // namespace

void write_json(std::string& out, BlockKind v) {
  switch (v) {
    case BlockKind::P: out += "\"p\""; return;
    case BlockKind::Hdg: out += "\"hdg\""; return;
    case BlockKind::Label: out += "\"label\""; return;
  }
}

void write_json(std::string& out, const Segment& v) {
  out.push_back('{');
  key(out, "verseId", true);
  opt_num(out, v.verse_id);
  key(out, "marker");
  flag(out, v.marker);
  key(out, "anchor");
  flag(out, v.anchor);
  key(out, "text");
  str(out, v.text);
  key(out, "verseOffset");
  unum(out, v.verse_offset);
  key(out, "wj");
  write_json(out, v.wj);
  out.push_back('}');
}

void write_json(std::string& out, const Block& v) {
  out.push_back('{');
  key(out, "id", true);
  num(out, v.id);
  key(out, "ord");
  unum(out, v.ord);
  key(out, "kind");
  write_json(out, v.kind);
  key(out, "poetryLevel");
  if (v.poetry_level) unum(out, *v.poetry_level);
  else out += "null";
  key(out, "refrain");
  flag(out, v.refrain);
  key(out, "declarative");
  flag(out, v.declarative);
  key(out, "superscription");
  flag(out, v.superscription);
  key(out, "segments");
  write_json(out, v.segments);
  out.push_back('}');
}

void write_json(std::string& out, const FootnoteRun& v) {
  out.push_back('{');
  key(out, "kind", true);
  switch (v.kind) {
    case FootnoteRun::Kind::Text:
      out += "\"text\"";
      key(out, "value");
      str(out, v.text);
      break;
    case FootnoteRun::Kind::Italic:
      out += "\"italic\"";
      key(out, "value");
      str(out, v.text);
      break;
    case FootnoteRun::Kind::Ref:
      out += "\"ref\"";
      key(out, "value");
      out.push_back('{');
      key(out, "label", true);
      str(out, v.text);
      key(out, "target");
      opt_num(out, v.target);
      out.push_back('}');
      break;
  }
  out.push_back('}');
}

void write_json(std::string& out, const Footnote& v) {
  out.push_back('{');
  key(out, "id", true);
  num(out, v.id);
  key(out, "letter");
  str(out, v.letter);
  key(out, "verseId");
  num(out, v.verse_id);
  key(out, "runs");
  write_json(out, v.runs);
  out.push_back('}');
}

void write_json(std::string& out, const Chapter& v) {
  out.push_back('{');
  key(out, "book", true);
  unum(out, v.book);
  key(out, "number");
  unum(out, v.number);
  key(out, "blocks");
  write_json(out, v.blocks);
  key(out, "footnotes");
  write_json(out, v.footnotes);
  key(out, "omitted");
  out.push_back('[');
  for (std::size_t i = 0; i < v.omitted.size(); ++i) {
    if (i != 0) out.push_back(',');
    unum(out, v.omitted[i]);
  }
  out.push_back(']');
  out.push_back('}');
}

void write_json(std::string& out, const ChapterResult& v) {
  out.push_back('{');
  key(out, "status", true);
  if (v.status == ChapterResult::Status::Ok) {
    out += "\"ok\"";
    key(out, "value");
    write_json(out, v.chapter);
  } else {
    out += "\"unreadable\"";
    key(out, "value");
    out.push_back('{');
    key(out, "reason", true);
    str(out, v.reason);
    out.push_back('}');
  }
  out.push_back('}');
}

void write_json(std::string& out, const HeadingRef& v) {
  out.push_back('{');
  key(out, "label", true);
  str(out, v.label);
  key(out, "startVerseId");
  num(out, v.start_verse_id);
  key(out, "endVerseId");
  num(out, v.end_verse_id);
  out.push_back('}');
}

void write_json(std::string& out, const OutlineEntry& v) {
  out.push_back('{');
  key(out, "id", true);
  num(out, v.id);
  key(out, "parentId");
  opt_num(out, v.parent_id);
  key(out, "level");
  unum(out, v.level);
  key(out, "marker");
  str(out, v.marker);
  key(out, "title");
  str(out, v.title);
  key(out, "rangeText");
  str(out, v.range_text);
  key(out, "startVerseId");
  opt_num(out, v.start_verse_id);
  key(out, "endVerseId");
  opt_num(out, v.end_verse_id);
  out.push_back('}');
}

void write_json(std::string& out, const BookSummary& v) {
  out.push_back('{');
  key(out, "id", true);
  unum(out, v.id);
  key(out, "name");
  str(out, v.name);
  key(out, "refName");
  str(out, v.ref_name);
  key(out, "slug");
  str(out, v.slug);
  key(out, "abbrev");
  str(out, v.abbrev);
  key(out, "testament");
  str(out, v.testament);
  key(out, "chapters");
  unum(out, v.chapters);
  key(out, "firstVerseId");
  num(out, v.first_verse_id);
  key(out, "lastVerseId");
  num(out, v.last_verse_id);
  out.push_back('}');
}

void write_json(std::string& out, const PassageVerse& v) {
  out.push_back('{');
  key(out, "verseId", true);
  num(out, v.verse_id);
  key(out, "reference");
  str(out, v.reference);
  key(out, "text");
  str(out, v.text);
  key(out, "omitted");
  flag(out, v.omitted);
  out.push_back('}');
}

void write_json(std::string& out, const Passage& v) {
  out.push_back('{');
  key(out, "range", true);
  write_json(out, v.range);
  key(out, "reference");
  str(out, v.reference);
  key(out, "verses");
  write_json(out, v.verses);
  out.push_back('}');
}

void write_json(std::string& out, const VerseHit& v) {
  out.push_back('{');
  key(out, "verseId", true);
  num(out, v.verse_id);
  key(out, "text");
  str(out, v.text);
  key(out, "ranges");
  write_json(out, v.ranges);
  out.push_back('}');
}

void write_json(std::string& out, const BookCount& v) {
  out.push_back('{');
  key(out, "book", true);
  unum(out, v.book);
  key(out, "name");
  str(out, v.name);
  key(out, "count");
  unum(out, v.count);
  out.push_back('}');
}

void write_json(std::string& out, const SearchPage& v) {
  out.push_back('{');
  key(out, "hits", true);
  write_json(out, v.hits);
  key(out, "total");
  unum(out, v.total);
  key(out, "byBook");
  write_json(out, v.by_book);
  out.push_back('}');
}

void write_json(std::string& out, const TopicHit& v) {
  out.push_back('{');
  key(out, "topicId", true);
  num(out, v.topic_id);
  key(out, "path");
  str(out, v.path);
  out.push_back('}');
}

void write_json(std::string& out, const TopicEntry& v) {
  out.push_back('{');
  key(out, "refText", true);
  str(out, v.ref_text);
  key(out, "targets");
  write_json(out, v.targets);
  out.push_back('}');
}

void write_json(std::string& out, const Topic& v) {
  out.push_back('{');
  key(out, "id", true);
  num(out, v.id);
  key(out, "path");
  str(out, v.path);
  key(out, "name");
  str(out, v.name);
  key(out, "depth");
  unum(out, v.depth);
  key(out, "entries");
  write_json(out, v.entries);
  key(out, "children");
  write_json(out, v.children);
  out.push_back('}');
}

void write_json(std::string& out, const TopicSection& v) {
  out.push_back('{');
  key(out, "topicId", true);
  num(out, v.topic_id);
  key(out, "path");
  str(out, v.path);
  key(out, "entries");
  write_json(out, v.entries);
  out.push_back('}');
}

void write_json(std::string& out, const TopicLetter& v) {
  out.push_back('{');
  key(out, "letter", true);
  str(out, v.letter);
  key(out, "count");
  unum(out, v.count);
  out.push_back('}');
}

const char* edition_name(Edition e) { return e == Edition::Reader ? "reader" : "reference"; }

void write_json(std::string& out, Edition v) {
  out.push_back('"');
  out += edition_name(v);
  out.push_back('"');
}

void write_json(std::string& out, const ContentMeta& v) {
  out.push_back('{');
  key(out, "edition", true);
  write_json(out, v.edition);
  key(out, "schemaVersion");
  unum(out, v.schema_version);
  key(out, "sourceTag");
  str(out, v.source_tag);
  key(out, "sourceCommit");
  str(out, v.source_commit);
  key(out, "builtAt");
  str(out, v.built_at);
  key(out, "versesSha256");
  str(out, v.verses_sha256);
  key(out, "verseCount");
  unum(out, v.verse_count);
  out.push_back('}');
}

void write_json(std::string& out, const Credits& v) {
  out.push_back('{');
  key(out, "scriptureText", true);
  str(out, v.scripture_text);
  key(out, "thisEdition");
  str(out, v.this_edition);
  key(out, "compilation");
  if (v.compilation) str(out, *v.compilation);
  else out += "null";
  key(out, "typography");
  str(out, v.typography);
  out.push_back('}');
}

}  // namespace ostrane::model
