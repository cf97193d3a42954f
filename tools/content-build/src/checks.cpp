/*
 * Checks a finished content database against the canon, against itself and through the engine's
 * own readers. Findings are added to a Problems list and the checks go on, while a returned error
 * means that a query itself could not run. The main check works through the tables in order and
 * keeps maps of verse texts, block kinds and segment lengths, which the later sections look up, so
 * its sections cannot be freely reordered. The other two checks compare the divine name with
 * counts taken from the source and read the file as the engine does.
 */
#include "checks.hpp"

#include <algorithm>
#include <map>
#include <set>

#include "content/chapters.hpp"
#include "content/meta.hpp"
#include "content/open.hpp"
#include "json/json.hpp"
#include "text/digest.hpp"
#include "text/utf8.hpp"
#include "text_util.hpp"
#include "verify/verify.hpp"

namespace ostrane::content_build {
namespace {

std::string vid(std::int64_t id) { return "verse " + std::to_string(id); }

// Accepts an optional plus sign and one to ten digits with a value up to 4294967295. The cap on
// length keeps stoull from overflowing, as ten digits fit easily in 64 bits. "+7" and "007" pass;
// "", "+" and "4294967296" do not.
bool unsigned_decimal_u32(const std::string& s) {
  std::string d = (!s.empty() && s[0] == '+') ? s.substr(1) : s;
  if (d.empty() || d.size() > 10) return false;
  for (char c : d)
    if (c < '0' || c > '9') return false;
  return std::stoull(d) <= 4294967295ULL;
}

// The footnote run rules of the reader: an array of objects (or [t, i, ref] triples).
std::optional<std::string> runs_problem(const std::string& runs) {
  // Returns the first fault found, worded to follow "runs " in the caller's message, or nullopt
  // when the runs are acceptable. An empty array has no fault.
  auto parsed = json::parse(runs);
  if (!parsed) return "not JSON: " + parsed.error().message();
  const json::Value& v = *parsed;
  if (!v.is_array()) return std::string("not a JSON array");
  for (const json::Value& run : v.as_array()) {
    if (!run.is_object()) return std::string("a run that is not an object");
    // A lookup by name yields one value, so a repeated key would leave the other unnoticed. The
    // set refuses the second insert and exposes it.
    std::set<std::string> keys;
    for (const auto& [k, _] : run.as_object())
      if (!keys.insert(k).second) return "a repeated key \"" + k + "\"";
    const json::Value* t = run.find("t");
    if (t == nullptr || !t->is_string()) return std::string("a run without a text");
    if (t->as_string().find_first_of("<>") != std::string::npos) return "markup in a run: " + t->as_string();
    if (t->as_string().empty()) return std::string("an empty run");
    // Both "i" and "ref" are optional, and an explicit null counts the same as leaving them out.
    // Only "t" must be there.
    const json::Value* i = run.find("i");
    if (i != nullptr && !i->is_null() && !i->is_integer()) return std::string("\"i\" is not an integer");
    const json::Value* ref = run.find("ref");
    if (ref != nullptr && !ref->is_null()) {
      if (!ref->is_array()) return std::string("\"ref\" is not an array");
      for (const json::Value& id : ref->as_array()) {
        if (!id.is_integer()) return std::string("\"ref\" holds a non-integer");
        // The type and the upper bound are tested before the cast to VerseId, so an oversized
        // number is refused before it can be narrowed into some valid id.
        if (id.type() != json::Value::Type::UInt || id.as_u64() > 0x7FFFFFFF ||
            !canon::is_verse(static_cast<VerseId>(id.as_u64())))
          return "a reference to " + std::to_string(id.as_u64()) + ", not a canon verse";
      }
    }
  }
  return std::nullopt;
}

// One segment joined to its block. It is filled by position from the segments query below, so the
// order of members, the order of initialisers and the column numbers have to change together.
struct SegRow {
  std::int64_t id, block, chapter, ord, block_ord;
  std::optional<std::int64_t> verse;
  bool marker, anchor;
  std::string text;
  // Where the segment starts in its verse's text, counted in Unicode scalars and not in bytes.
  std::int64_t offset;
  std::string kind;
};

}  // namespace

Result<void> check_database(db::Connection& conn, Problems& p) {
  // For queries that yield exactly one row, such as COUNT(*), which is why the result of step is
  // not looked at beyond its error.
  auto count = [&](const char* sql) -> Result<std::int64_t> {
    auto st = TRY(conn.prepare(sql));
    TRY(st.step());
    return TRY(st.column_int(0));
  };

  // Books, chapters, verses against the canon.
  {
    auto st = TRY(conn.prepare(
        "SELECT id, name, ref_name, slug, abbrev, testament, chapters, first_verse_id, last_verse_id FROM books ORDER BY id"));
    // Counts all rows, also those with an unknown id, so that both missing and surplus books show
    // in the total.
    std::size_t n = 0;
    while (TRY(st.step())) {
      ++n;
      std::int64_t id = TRY(st.column_int(0));
      const CanonBook* b = canon::book(id);
      if (b == nullptr) {
        p.add("books: id " + std::to_string(id) + " is not a canon book");
        continue;
      }
      // The last chapter gives both the chapter count and the end of the book. Genesis has 50
      // chapters and the last has 26 verses, so its row must end at make_verse_id(1, 50, 26).
      std::int64_t lastch = b->chapter_count();
      if (TRY(st.column_text(1)) != b->name || TRY(st.column_text(2)) != b->ref_name || TRY(st.column_text(3)) != b->slug ||
          TRY(st.column_text(4)) != b->abbrev || TRY(st.column_text(5)) != (id <= 39 ? "ot" : "nt") ||
          TRY(st.column_int(6)) != lastch || TRY(st.column_int(7)) != make_verse_id(id, 1, 1) ||
          TRY(st.column_int(8)) != make_verse_id(id, lastch, b->verses.back()))
        p.add("books: book " + std::to_string(id) + " differs from the canon");
    }
    if (n != 66) p.add("books: " + std::to_string(n) + " rows, the canon names 66");
  }
  if (auto n = TRY(count("SELECT COUNT(*) FROM chapters")); n != 1189) p.add("chapters: " + std::to_string(n) + " rows, not 1189");
  // The total includes the omitted verses, which keep a row with a flag and an empty text.
  if (auto n = TRY(count("SELECT COUNT(*) FROM verses")); n != 31102) p.add("verses: " + std::to_string(n) + " rows, not 31102");
  {
    std::set<std::int64_t> chapter_ids;
    auto st = TRY(conn.prepare("SELECT id FROM chapters"));
    while (TRY(st.step())) chapter_ids.insert(TRY(st.column_int(0)));
    auto per = TRY(conn.prepare("SELECT chapter_id, COUNT(*) FROM verses GROUP BY chapter_id"));
    // Looking up a chapter that has no rows creates a zero entry, so it is reported as carrying 0
    // verses.
    std::map<std::int64_t, std::int64_t> counts;
    while (TRY(per.step())) counts[TRY(per.column_int(0))] = TRY(per.column_int(1));
    for (const CanonBook& b : canon::BOOKS)
      for (int c = 1; c <= b.chapter_count(); ++c) {
        std::int64_t key = chapter_key(b.number, c);
        if (!chapter_ids.count(key)) p.add("chapters: " + std::string(b.ref_name) + " " + std::to_string(c) + " missing");
        if (counts[key] != b.verses[static_cast<std::size_t>(c - 1)])
          p.add("verses: " + std::string(b.ref_name) + " " + std::to_string(c) + " carries " + std::to_string(counts[key]) +
                " verses, the canon says " + std::to_string(b.verses[static_cast<std::size_t>(c - 1)]));
      }
  }

  // Verse texts.
  std::map<std::int64_t, std::string> texts;
  // Collected while the verses are read, then used twice: compared with the canon's list, and
  // again when segments are checked, since an omitted verse must have none.
  std::set<std::int64_t> omitted;
  {
    auto st = TRY(conn.prepare("SELECT id, text, omitted, chapter_id FROM verses ORDER BY id"));
    while (TRY(st.step())) {
      std::int64_t id = TRY(st.column_int(0));
      std::string t = TRY(st.column_text(1));
      bool om = TRY(st.column_int(2)) != 0;
      // Integer division drops the last three digits, which hold the verse number: a verse with id
      // 43003016 must have chapter_id 43003.
      if (TRY(st.column_int(3)) != id / 1000) p.add(vid(id) + ": wrong chapter_id");
      if (!canon::is_verse(static_cast<VerseId>(id))) p.add(vid(id) + ": not a canon verse");
      if (om) {
        omitted.insert(id);
        if (!t.empty()) p.add(vid(id) + ": omitted but carries text");
      } else if (t.empty()) {
        p.add(vid(id) + ": no text");
      }
      if (auto c = forbidden_char(t)) p.add(vid(id) + ": forbidden character U+" + std::to_string(static_cast<std::uint32_t>(*c)));
      // The test for an empty text comes first because front() and back() are undefined on an
      // empty string.
      if (!t.empty() && (t.front() == ' ' || t.back() == ' ')) p.add(vid(id) + ": a space at an end");
      if (t.find("  ") != std::string::npos) p.add(vid(id) + ": two spaces in a row");
      if (!is_nfc(t)) p.add(vid(id) + ": not in NFC");
      // The text is moved away here, so any new check on it has to go above this line.
      texts[id] = std::move(t);
    }
    std::set<std::int64_t> canon_omitted(canon::OMITTED.begin(), canon::OMITTED.end());
    // Comparing whole sets catches both a verse wrongly flagged and one whose flag or row is
    // missing.
    if (omitted != canon_omitted) p.add("verses: the omitted flags differ from the canon's omitted verses");
  }

  // Blocks and segments.
  std::map<std::int64_t, std::int64_t> block_chapter;
  // Kept for the heading references further down, which may hang on a heading or label but not on
  // body text.
  std::map<std::int64_t, std::string> block_kind;
  {
    auto st = TRY(conn.prepare("SELECT id, chapter_id, kind, poetry_level, refrain, declarative, superscription FROM blocks"));
    while (TRY(st.step())) {
      std::int64_t id = TRY(st.column_int(0));
      block_chapter[id] = TRY(st.column_int(1));
      std::string kind = TRY(st.column_text(2));
      block_kind[id] = kind;
      if (kind != "p" && kind != "hdg" && kind != "label") p.add("block " + std::to_string(id) + ": kind " + kind);
      // No level at all is allowed; a level that is present must be 1 or 2.
      auto level = TRY(st.column_opt_int(3));
      if (level && *level != 1 && *level != 2) p.add("block " + std::to_string(id) + ": poetry level " + std::to_string(*level));
      // Columns 4 to 6 are refrain, declarative and superscription.
      for (int c = 4; c <= 6; ++c)
        if (auto f = TRY(st.column_int(c)); f != 0 && f != 1) p.add("block " + std::to_string(id) + ": a flag not 0 or 1");
    }
    std::set<std::int64_t> with_blocks;
    for (const auto& [_, ch] : block_chapter) with_blocks.insert(ch);
    for (const CanonBook& b : canon::BOOKS)
      for (int c = 1; c <= b.chapter_count(); ++c)
        if (!with_blocks.count(chapter_key(b.number, c)))
          p.add("blocks: " + std::string(b.ref_name) + " " + std::to_string(c) + " has no blocks");
  }
  std::map<std::int64_t, std::vector<SegRow>> by_verse;  // in reading order
  // Lengths in scalars, against which the words-of-Christ spans are measured. Zero stands for a
  // segment without text, such as a verse numeral.
  std::map<std::int64_t, std::int64_t> segment_len;
  std::map<std::int64_t, std::optional<std::int64_t>> segment_verse;
  // Lets the footnote check see whether a note's verse really appears in the note's chapter.
  std::map<std::int64_t, std::set<std::int64_t>> chapter_verses_with_segments;
  {
    auto st = TRY(conn.prepare(
        "SELECT s.id, s.block_id, b.chapter_id, s.ord, b.ord, s.verse_id, s.marker, s.anchor, s.text, s.verse_offset, b.kind "
        "FROM segments s JOIN blocks b ON b.id = s.block_id ORDER BY b.chapter_id, b.ord, s.ord"));
    // The join drops any segment whose block does not exist. Comparing the joined rows with a
    // plain count afterwards is what brings such segments to light.
    std::size_t rows = 0;
    while (TRY(st.step())) {
      ++rows;
      SegRow r{TRY(st.column_int(0)), TRY(st.column_int(1)), TRY(st.column_int(2)), TRY(st.column_int(3)),
               TRY(st.column_int(4)), TRY(st.column_opt_int(5)), TRY(st.column_int(6)) != 0, TRY(st.column_int(7)) != 0,
               TRY(st.column_text(8)), TRY(st.column_int(9)), TRY(st.column_text(10))};
      std::string where = "segment " + std::to_string(r.id);
      segment_len[r.id] = static_cast<std::int64_t>(text::count_scalars(r.text).value_or(0));
      segment_verse[r.id] = r.verse;
      if (auto c = forbidden_char(r.text)) p.add(where + ": forbidden character");
      // Body segments must name a verse of their own chapter. Heading and label segments are the
      // opposite case: they carry text but no verse, marker, anchor or offset.
      if (r.kind == "p") {
        if (!r.verse) p.add(where + ": body text without a verse");
        else if (*r.verse / 1000 != r.chapter) p.add(where + ": its verse is not in its block's chapter");
      } else if (r.verse || r.marker || r.anchor || r.offset != 0 || r.text.empty()) {
        p.add(where + ": a heading or label segment must be text without a verse");
      }
      if (r.verse) {
        chapter_verses_with_segments[r.chapter].insert(*r.verse);
        // The row is moved into the list, so everything else that needs it has to come before.
        // Pushing in query order gives each verse its segments in reading order, which the rebuild
        // below depends on.
        by_verse[*r.verse].push_back(std::move(r));
      }
    }
    std::int64_t total = TRY(count("SELECT COUNT(*) FROM segments"));
    if (static_cast<std::size_t>(total) != rows) p.add("segments: some segments name no block");
  }
  // Goes through the verses and not the segments, because a verse without any segment would
  // otherwise never be seen.
  for (const auto& [id, t] : texts) {
    auto it = by_verse.find(id);
    if (omitted.count(id)) {
      if (it != by_verse.end()) p.add(vid(id) + ": omitted but has segments");
      continue;
    }
    if (it == by_verse.end()) {
      p.add(vid(id) + ": no segments");
      continue;
    }
    const auto& segs = it->second;
    int markers = 0, anchors = 0;
    for (const SegRow& s : segs) {
      markers += s.marker;
      anchors += s.anchor;
    }
    // Each verse needs exactly one numeral segment and one anchor segment; none is as wrong as
    // two.
    if (markers != 1 || anchors != 1) p.add(vid(id) + ": " + std::to_string(markers) + " marker and " + std::to_string(anchors) + " anchor segments");
    // Text segments in reading order must rebuild the verse with single spaces between them.
    std::u32string full = to_u32(t);
    // The end of the previous text segment, in scalars. For "In the beginning God" split before
    // "God", the first segment covers 0 to 16, position 16 must be the space, and the second must
    // start at 17. It ends at 20, the length of the verse, so the text is fully covered.
    std::int64_t pos = 0;
    bool first = true;
    std::set<std::int64_t> offsets;
    for (std::size_t i = 0; i < segs.size(); ++i) {
      const SegRow& s = segs[i];
      if (s.marker) {
        if (!s.text.empty() || s.offset != 0) p.add(vid(id) + ": the numeral segment carries text");
        // The numeral must be followed by text of the same verse, in the same block and with the
        // next ord. Otherwise the number could be parted from the words it belongs to, for example
        // at the end of a block.
        if (i + 1 >= segs.size() || segs[i + 1].marker || segs[i + 1].block != s.block || segs[i + 1].ord != s.ord + 1 ||
            segs[i + 1].text.empty())
          p.add(vid(id) + ": the numeral segment is not right before the verse's first text");
        // A numeral takes up no verse text, so it leaves the position and the first-segment flag
        // as they were.
        continue;
      }
      if (s.text.empty()) {
        p.add(vid(id) + ": an empty text segment");
        continue;
      }
      if (!offsets.insert(s.offset).second) p.add(vid(id) + ": two segments share an offset");
      if (!first) {
        // The index into the text is reached only when the offset is one past the previous end and
        // within bounds, so the order of these conditions matters.
        if (s.offset != pos + 1 || s.offset - 1 >= static_cast<std::int64_t>(full.size()) || full[static_cast<std::size_t>(pos)] != U' ')
          p.add(vid(id) + ": the join before offset " + std::to_string(s.offset) + " is not one space");
      } else if (s.offset != 0) {
        p.add(vid(id) + ": the first segment does not start at 0");
      }
      // Converted to UTF-32 so that sizes and offsets are in the same unit. A curly quote takes
      // three bytes in UTF-8 but counts as one here.
      std::u32string seg = to_u32(s.text);
      if (static_cast<std::size_t>(s.offset) + seg.size() > full.size() ||
          full.compare(static_cast<std::size_t>(s.offset), seg.size(), seg) != 0)
        p.add(vid(id) + ": segment at offset " + std::to_string(s.offset) + " does not match the verse text");
      // Continues from the segment's own offset even after a mismatch, so that one misplaced
      // segment does not make every later join look wrong.
      pos = s.offset + static_cast<std::int64_t>(seg.size());
      first = false;
    }
    // Catches text left over after the last segment. It also reports a verse whose only segments
    // are numerals.
    if (pos != static_cast<std::int64_t>(full.size())) p.add(vid(id) + ": the segments do not cover the verse text");
  }

  // Words of Christ.
  {
    // The overlap test compares each span with the one before it, so it needs the rows grouped by
    // segment and sorted by ord.
    auto st = TRY(conn.prepare("SELECT segment_id, start_off, end_off, ord FROM segment_wj ORDER BY segment_id, ord"));
    std::int64_t last_seg = -1, last_end = 0;
    while (TRY(st.step())) {
      std::int64_t seg = TRY(st.column_int(0)), a = TRY(st.column_int(1)), b = TRY(st.column_int(2));
      std::string where = "segment_wj of segment " + std::to_string(seg);
      auto len = segment_len.find(seg);
      if (len == segment_len.end()) {
        p.add(where + ": no such segment");
        continue;
      }
      if (!segment_verse[seg] || len->second == 0) p.add(where + ": not on a verse's text segment");
      // Spans are half open and may not be empty. In a segment of 10 scalars, 0 to 10 marks all of
      // it, while 10 to 10 and 4 to 11 are refused.
      if (!(0 <= a && a < b && b <= len->second)) p.add(where + ": span out of bounds");
      // Spans may touch but not overlap: 0 to 5 followed by 5 to 9 passes, 0 to 5 followed by 4 to
      // 9 does not.
      if (seg == last_seg && a < last_end) p.add(where + ": spans overlap or are out of order");
      last_seg = seg;
      last_end = b;
    }
  }

  // Footnotes.
  {
    auto st = TRY(conn.prepare("SELECT id, chapter_id, letter, verse_id, runs FROM footnotes ORDER BY chapter_id, ord"));
    // Letters must rise strictly within a verse, and a new verse starts afresh. They are compared
    // as strings, so a repeated letter is reported too.
    std::map<std::int64_t, std::string> last_letter;  // per verse
    while (TRY(st.step())) {
      std::int64_t id = TRY(st.column_int(0)), ch = TRY(st.column_int(1));
      std::string letter = TRY(st.column_text(2));
      std::int64_t verse = TRY(st.column_int(3));
      std::string runs = TRY(st.column_text(4));
      std::string where = "footnote " + std::to_string(id) + " (" + vid(verse) + ")";
      if (verse / 1000 != ch || !chapter_verses_with_segments[ch].count(verse)) p.add(where + ": its verse has no segments in its chapter");
      if (auto why = runs_problem(runs)) p.add(where + ": runs " + *why);
      auto prev = last_letter.find(verse);
      if (prev != last_letter.end() && !(prev->second < letter))
        p.add(where + ": letter " + letter + " does not sort after " + prev->second);
      last_letter[verse] = letter;
    }
  }

  // Heading references.
  {
    auto st = TRY(conn.prepare("SELECT block_id, label, start_verse_id, end_verse_id FROM heading_refs"));
    while (TRY(st.step())) {
      std::int64_t block = TRY(st.column_int(0));
      std::string label = TRY(st.column_text(1));
      std::int64_t a = TRY(st.column_int(2)), b = TRY(st.column_int(3));
      std::string where = "heading_ref \"" + label + "\" of block " + std::to_string(block);
      auto kind = block_kind.find(block);
      if (kind == block_kind.end() || kind->second == "p") p.add(where + ": not on a heading or label");
      // Both ends must be canon verses and in order; a reference to a single verse has the same id
      // at both ends.
      if (!canon::is_verse(static_cast<VerseId>(a)) || !canon::is_verse(static_cast<VerseId>(b)) || a > b)
        p.add(where + ": not a canon range");
    }
  }

  // Outlines.
  {
    auto st = TRY(conn.prepare(
        "SELECT id, book_id, parent_id, level, start_verse_id, end_verse_id FROM outline_entries ORDER BY book_id, ord"));
    std::map<std::int64_t, std::int64_t> book_of;
    // Parents are tested once all entries are known, so an entry may come before its parent in the
    // query.
    std::vector<std::pair<std::int64_t, std::int64_t>> parents;  // (entry, parent)
    while (TRY(st.step())) {
      std::int64_t id = TRY(st.column_int(0)), book = TRY(st.column_int(1));
      auto parent = TRY(st.column_opt_int(2));
      std::int64_t level = TRY(st.column_int(3));
      auto a = TRY(st.column_opt_int(4)), b = TRY(st.column_opt_int(5));
      std::string where = "outline entry " + std::to_string(id);
      book_of[id] = book;
      if (parent) parents.push_back({id, *parent});
      if (level < 1 || level > 6) p.add(where + ": level " + std::to_string(level));
      // An entry may have no range at all, but not half of one.
      if (a.has_value() != b.has_value()) p.add(where + ": only one end of its range");
      if (a && b && (!canon::is_verse(static_cast<VerseId>(*a)) || !canon::is_verse(static_cast<VerseId>(*b)) || *a > *b ||
                     book_part(static_cast<VerseId>(*a)) != book))
        p.add(where + ": not a range of its book");
    }
    for (const auto& [id, parent] : parents)
      if (!book_of.count(parent) || book_of[parent] != book_of[id])
        p.add("outline entry " + std::to_string(id) + ": parent " + std::to_string(parent) + " not in its book");
  }

  // Topics.
  {
    // The query has no fixed order, so depths are gathered first and compared with the parents
    // afterwards. A root has depth 0, its child 1 and that child's child 2.
    std::map<std::int64_t, std::int64_t> depth;
    std::vector<std::tuple<std::int64_t, std::int64_t, std::int64_t>> parents;
    auto st = TRY(conn.prepare("SELECT id, parent_id, depth, path FROM topics"));
    while (TRY(st.step())) {
      std::int64_t id = TRY(st.column_int(0));
      auto parent = TRY(st.column_opt_int(1));
      depth[id] = TRY(st.column_int(2));
      if (TRY(st.column_text(3)).empty()) p.add("topic " + std::to_string(id) + ": empty path");
      if (parent) parents.push_back({id, *parent, depth[id]});
      else if (depth[id] != 0) p.add("topic " + std::to_string(id) + ": a root at depth " + std::to_string(depth[id]));
    }
    for (const auto& [id, parent, d] : parents) {
      auto pd = depth.find(parent);
      if (pd == depth.end()) p.add("topic " + std::to_string(id) + ": no parent " + std::to_string(parent));
      else if (pd->second + 1 != d) p.add("topic " + std::to_string(id) + ": depth does not follow its parent");
    }
    auto ent = TRY(conn.prepare(
        "SELECT e.id, e.ref_text, t.label, t.start_verse_id, t.end_verse_id FROM topic_entries e "
        "JOIN topic_targets t ON t.entry_id = e.id ORDER BY e.id, t.ord"));
    // No entry has been seen yet. The search position below belongs to one entry and goes back to
    // 0 when the id changes, which relies on the rows being sorted by entry and then by ord.
    std::int64_t last_entry = -1;
    std::size_t from = 0;
    while (TRY(ent.step())) {
      std::int64_t id = TRY(ent.column_int(0));
      std::string ref_text = TRY(ent.column_text(1)), label = TRY(ent.column_text(2));
      std::int64_t a = TRY(ent.column_int(3)), b = TRY(ent.column_int(4));
      if (id != last_entry) from = 0;
      last_entry = id;
      std::string where = "topic entry " + std::to_string(id) + " \"" + ref_text + "\"";
      // Each label is searched for after the end of the previous one, so repeated labels need
      // separate places in the text. In "Ge 1:1; 2:4" the label "Ge 1:1" is found at 0 and moves
      // the start to 6; "2:4" is then found at 8.
      std::size_t at = ref_text.find(label, from);
      if (label.empty() || at == std::string::npos) p.add(where + ": label \"" + label + "\" not found in order");
      else from = at + label.size();
      if (!canon::is_verse(static_cast<VerseId>(a)) || !canon::is_verse(static_cast<VerseId>(b)) || a > b)
        p.add(where + ": target not a canon range");
    }
    // The join above hides entries without targets and targets without entries, so rows that lack
    // an owner are counted separately.
    std::int64_t orphans = TRY(count("SELECT COUNT(*) FROM topic_entries WHERE topic_id NOT IN (SELECT id FROM topics)"));
    orphans += TRY(count("SELECT COUNT(*) FROM topic_targets WHERE entry_id NOT IN (SELECT id FROM topic_entries)"));
    if (orphans != 0) p.add("topics: entries or targets without an owner");
  }

  // Full-text tables: the index agrees with its content table, and the row sets match.
  // The integrity check is a write statement, so it runs only where the file is writable (the
  // builder's own connection); the row-set comparisons below run everywhere.
  for (const char* table : {"verses_fts", "topics_fts"}) {
    if (sqlite3_db_readonly(conn.handle(), "main") != 0) break;
    // FTS5 takes commands as an INSERT into the column named after the table. The rank of 1 asks
    // it to compare the index with the content table and not just with itself.
    std::string sql = std::string("INSERT INTO ") + table + "(" + table + ", rank) VALUES('integrity-check', 1)";
    if (auto r = conn.exec(sql.c_str()); !r) p.add(std::string(table) + ": integrity check failed: " + r.error().message());
  }
  // Equal counts and no stray rowid together mean the same set of rows, since rowids are unique;
  // either test alone would miss a swap or a gap.
  if (TRY(count("SELECT COUNT(*) FROM verses_fts")) != TRY(count("SELECT COUNT(*) FROM verses")) ||
      TRY(count("SELECT COUNT(*) FROM verses_fts WHERE rowid NOT IN (SELECT id FROM verses)")) != 0)
    p.add("verses_fts: its rows differ from the verses");
  if (TRY(count("SELECT COUNT(*) FROM topics_fts")) != TRY(count("SELECT COUNT(*) FROM topics")) ||
      TRY(count("SELECT COUNT(*) FROM topics_fts WHERE rowid NOT IN (SELECT id FROM topics)")) != 0)
    p.add("topics_fts: its rows differ from the topics");
  {
    // The search reads verse text back through highlight(); it must come back unchanged.
    auto st = TRY(conn.prepare(
        "SELECT v.id, v.text, highlight(verses_fts, 0, char(2), char(3)) FROM verses_fts JOIN verses v ON v.id = verses_fts.rowid "
        "WHERE verses_fts MATCH 'lord'"));
    // Without this count the check would pass when the search finds nothing, because no text would
    // have been compared.
    std::size_t hits = 0;
    while (TRY(st.step())) {
      ++hits;
      std::string h = TRY(st.column_text(2));
      // Takes out the two control characters that highlight was told to put round each match,
      // leaving what should be the plain verse text.
      h.erase(std::remove_if(h.begin(), h.end(), [](char c) { return c == '\x02' || c == '\x03'; }), h.end());
      if (h != TRY(st.column_text(1))) p.add("verses_fts: highlight of " + vid(TRY(st.column_int(0))) + " differs from its text");
    }
    if (hits == 0) p.add("verses_fts: a search for \"lord\" finds nothing");
  }

  // Metadata.
  {
    std::map<std::string, std::string> meta;
    auto st = TRY(conn.prepare("SELECT key, value FROM content_meta"));
    while (TRY(st.step())) meta[TRY(st.column_text(0))] = TRY(st.column_text(1));
    // All of these keys must be present with a value. Later lookups with [] give an empty string
    // for a missing key, so they add messages but do not stop the check.
    for (const char* key : {"edition", "schema_version", "source_tag", "source_commit", "built_at", "verses_sha256", "verse_count",
                            "attribution_scripture_text", "attribution_this_edition", "attribution_compilation",
                            "attribution_typography"})
      if (!meta.count(key) || meta[key].empty()) p.add(std::string("content_meta: ") + key + " missing or empty");
    if (meta["edition"] != "reference" && meta["edition"] != "reader") p.add("content_meta: edition \"" + meta["edition"] + "\"");
    if (!unsigned_decimal_u32(meta["schema_version"])) p.add("content_meta: schema_version is not a number");
    if (!unsigned_decimal_u32(meta["verse_count"])) p.add("content_meta: verse_count is not a number");
    else if (std::to_string(TRY(count("SELECT COUNT(*) FROM verses"))) != meta["verse_count"])
      p.add("content_meta: verse_count differs from the verse rows");
    if (meta["source_commit"].size() < 7) p.add("content_meta: source_commit shorter than 7 characters");
    // Computed afresh from the rows of this database. The stored value was taken from the texts in
    // memory, so a match shows that they came through the writing unchanged.
    auto digest = TRY(verify::verses_sha256(conn));
    if (meta["verses_sha256"] != digest.hex)
      p.add("content_meta: verses_sha256 " + meta["verses_sha256"] + " differs from the digest of the verses " + digest.hex);
  }
  return ok();
}

// Takes, for each verse, the words that set the divine name in the source and how often each
// occurs. Verses outside the map are not looked at.
Result<void> check_divine_name(db::Connection& conn, const std::map<VerseId, std::map<std::string, int>>& words,
                               Problems& p) {
  auto st = TRY(conn.prepare("SELECT text FROM verses WHERE id = ?1"));
  for (const auto& [verse, counts] : words) {
    // The one statement serves all verses, so it has to be reset before the next id is bound.
    TRY(st.reset());
    TRY(st.bind_int(1, verse));
    if (!TRY(st.step())) {
      p.add(vid(verse) + ": missing, though its source sets the divine name");
      continue;
    }
    std::string text = TRY(st.column_text(0));
    if (text.find("Lord God") != std::string::npos) p.add(vid(verse) + ": reads \"Lord God\" where the source sets the divine name");
    for (const auto& [word, expected] : counts) {
      int found = count_occurrences(text, word);
      // The count must match exactly: a word found twice where the source sets it once is as much
      // a problem as one that is lost.
      if (found != expected)
        p.add(vid(verse) + ": \"" + word + "\" stands " + std::to_string(found) + " times, the source sets it " +
              std::to_string(expected) + " times");
    }
  }
  return ok();
}

// Returns nothing: every failure goes into the list, including a file that cannot be opened, after
// which no other reader could run.
void check_with_engine_readers(const std::string& path, const std::string& expected, Problems& p) {
  auto conn = content::open::open(path);
  if (!conn) {
    p.add("the content reader cannot open " + path + ": " + conn.error().message());
    return;
  }
  auto books = content::chapters::get_books(*conn);
  if (!books) p.add("get_books: " + books.error().message());
  else if (books->size() != 66) p.add("get_books: " + std::to_string(books->size()) + " books");
  for (const CanonBook& b : canon::BOOKS)
    for (int c = 1; c <= b.chapter_count(); ++c) {
      auto ch = content::chapters::get_chapter(*conn, b.number, static_cast<std::uint16_t>(c));
      std::string where = "get_chapter " + std::string(b.ref_name) + " " + std::to_string(c);
      if (!ch) p.add(where + ": " + ch.error().message());
      else if (!ch->is_ok()) p.add(where + ": " + ch->reason);
    }
  auto credits = content::meta::read_credits(*conn);
  if (!credits) p.add("read_credits: " + credits.error().message());
  auto outcome = verify::verify(*conn, path, expected);
  // The outcome is a variant, and get_if gives null unless it holds Unverified, so any other
  // outcome adds no problem.
  if (auto* failed = std::get_if<verify::Unverified>(&outcome))
    p.add("verify: the content check fails (" + std::to_string(static_cast<int>(failed->kind)) + ") " + failed->first + " " +
          failed->second);
}

}  // namespace ostrane::content_build
