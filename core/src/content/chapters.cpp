/*
 * Builds a whole chapter, or the list of books, from the content database and holds each against
 * the canon tables. get_chapter checks the request first, then the stored row counts, and only
 * then loads blocks, spans, segments and footnotes. Blocks come first because segments are
 * attached to them by block id, and the spans are collected before the segments that take them
 * over. A database failure at any step leaves through TRY, so no partly filled chapter is
 * returned.
 */
#include "content/chapters.hpp"

#include <string>
#include <unordered_map>

#include "content/footnotes.hpp"

namespace ostrane::content::chapters {
namespace {

// COUNT(*) yields one row even when nothing matches, so zero is an ordinary answer here and a
// missing row is reported as an SQLite error. The id is bound to ?1, the one parameter the sql may
// rely on.
Result<std::int64_t> count_of(db::Connection& conn, const char* sql, std::int64_t id) {
  db::Statement st = TRY(conn.prepare(sql));
  TRY(st.bind_int(1, id));
  if (!TRY(st.step())) return Error::sqlite("COUNT(*) returned no row");
  return st.column_int(0);
}

// Stored kinds other than "hdg" and "label" fall through to P, so an unfamiliar kind is not an
// error.
model::BlockKind kind_of(const std::string& k) {
  if (k == "hdg") return model::BlockKind::Hdg;
  if (k == "label") return model::BlockKind::Label;
  return model::BlockKind::P;
}

}  // namespace

Result<model::ChapterResult> get_chapter(db::Connection& conn, std::uint8_t book, std::uint16_t chapter) {
  const CanonBook* entry = canon::book(book);
  if (entry == nullptr) return Error::invalid("no book " + std::to_string(book));
  // Chapters count from 1. This check has to stay ahead of the verses lookup below, where chapter
  // - 1 serves as the index: chapter 1 reads verses[0], and 0 would reach outside the table.
  if (chapter == 0 || chapter > entry->chapter_count())
    return Error::invalid(std::string(entry->name) + " has " + std::to_string(entry->chapter_count()) +
                          " chapters, not " + std::to_string(chapter));
  const std::int64_t chapter_id = chapter_key(book, chapter);
  const std::int64_t canon_verses = entry->verses[chapter - 1];
  const std::string label = std::string(entry->ref_name) + " " + std::to_string(chapter);

  // Asked before the verse count so that an absent chapter gets its own message instead of one
  // saying it carries 0 verses.
  if (TRY(count_of(conn, "SELECT COUNT(*) FROM chapters WHERE id = ?1", chapter_id)) == 0)
    return model::ChapterResult::unreadable(label + " is not in this database");
  const std::int64_t rows = TRY(count_of(conn, "SELECT COUNT(*) FROM verses WHERE chapter_id = ?1", chapter_id));
  if (rows != canon_verses)
    return model::ChapterResult::unreadable(label + " carries " + std::to_string(rows) + " verses, the canon says " +
                                            std::to_string(canon_verses));

  model::Chapter ch;
  ch.book = book;
  ch.number = chapter;
  {
    db::Statement st = TRY(conn.prepare(
        "SELECT id, ord, kind, poetry_level, refrain, declarative, superscription FROM blocks WHERE chapter_id = ?1 ORDER BY ord"));
    TRY(st.bind_int(1, chapter_id));
    while (TRY(st.step())) {
      model::Block b;
      b.id = TRY(st.column_int(0));
      b.ord = static_cast<std::uint32_t>(TRY(st.column_int(1)));
      b.kind = kind_of(TRY(st.column_text(2)));
      // A NULL poetry_level leaves the field as Block initialised it.
      if (auto level = TRY(st.column_opt_int(3))) b.poetry_level = static_cast<std::uint8_t>(*level);
      b.refrain = TRY(st.column_int(4)) != 0;
      b.declarative = TRY(st.column_int(5)) != 0;
      b.superscription = TRY(st.column_int(6)) != 0;
      ch.blocks.push_back(std::move(b));
    }
  }
  if (ch.blocks.empty()) return model::ChapterResult::unreadable(label + " has no blocks");

  db::Statement segs = TRY(conn.prepare(
      "SELECT s.id, s.block_id, s.verse_id, s.marker, s.anchor, s.text, s.verse_offset FROM segments s JOIN blocks b ON b.id = s.block_id WHERE b.chapter_id = ?1 ORDER BY b.ord, s.ord"));
  db::Statement spans = TRY(conn.prepare(
      "SELECT w.segment_id, w.start_off, w.end_off FROM segment_wj w JOIN segments s ON s.id = w.segment_id JOIN blocks b ON b.id = s.block_id WHERE b.chapter_id = ?1 ORDER BY w.segment_id, w.ord"));

  // Spans grouped by segment id. The query sorts by w.ord within a segment, so each vector keeps
  // the stored order; a segment without spans has no entry.
  std::unordered_map<std::int64_t, std::vector<Span>> wj;
  TRY(spans.bind_int(1, chapter_id));
  while (TRY(spans.step())) {
    const std::int64_t seg = TRY(spans.column_int(0));
    const auto start = static_cast<std::uint32_t>(TRY(spans.column_int(1)));
    const auto end = static_cast<std::uint32_t>(TRY(spans.column_int(2)));
    wj[seg].push_back(Span{start, end});
  }

  // Maps a block's id to its position in ch.blocks, which no longer grows from here on. With block
  // ids 812 and 815 the map gives 0 for 812 and 1 for 815.
  std::unordered_map<std::int64_t, std::size_t> block_index;
  block_index.reserve(ch.blocks.size());
  for (std::size_t i = 0; i < ch.blocks.size(); ++i) block_index[ch.blocks[i].id] = i;

  TRY(segs.bind_int(1, chapter_id));
  while (TRY(segs.step())) {
    const std::int64_t seg_id = TRY(segs.column_int(0));
    const std::int64_t block_id = TRY(segs.column_int(1));
    const auto where = block_index.find(block_id);
    if (where == block_index.end())
      return Error::canon_mismatch("segment references block " + std::to_string(block_id) + ", not in this chapter");
    model::Segment s;
    if (auto v = TRY(segs.column_opt_int(2))) s.verse_id = static_cast<VerseId>(*v);
    s.marker = TRY(segs.column_int(3)) != 0;
    s.anchor = TRY(segs.column_int(4)) != 0;
    s.text = TRY(segs.column_text(5));
    s.verse_offset = static_cast<std::uint32_t>(TRY(segs.column_int(6)));
    if (auto found = wj.find(seg_id); found != wj.end()) {
      s.wj = std::move(found->second);
      wj.erase(found);
    }
    ch.blocks[where->second].segments.push_back(std::move(s));
  }

  ch.footnotes = TRY(footnotes::get_footnotes(conn, static_cast<std::int32_t>(chapter_id)));
  // A verse id holds the chapter key in its leading digits and the verse number in the last three:
  // 40017021 / 1000 is 40017, and 40017021 % 1000 is 21.
  for (const VerseId id : canon::OMITTED)
    if (id / 1000 == chapter_id) ch.omitted.push_back(static_cast<std::uint16_t>(id % 1000));
  return model::ChapterResult::ok(std::move(ch));
}

Result<std::vector<model::BookSummary>> get_books(db::Connection& conn) {
  db::Statement st = TRY(conn.prepare(
      "SELECT id, name, ref_name, slug, abbrev, testament, chapters, first_verse_id, last_verse_id FROM books ORDER BY id"));
  std::vector<model::BookSummary> out;
  while (TRY(st.step())) {
    model::BookSummary b;
    b.id = static_cast<std::uint8_t>(TRY(st.column_int(0)));
    b.name = TRY(st.column_text(1));
    b.ref_name = TRY(st.column_text(2));
    b.slug = TRY(st.column_text(3));
    b.abbrev = TRY(st.column_text(4));
    b.testament = TRY(st.column_text(5));
    b.chapters = static_cast<std::uint16_t>(TRY(st.column_int(6)));
    b.first_verse_id = static_cast<VerseId>(TRY(st.column_int(7)));
    b.last_verse_id = static_cast<VerseId>(TRY(st.column_int(8)));
    out.push_back(std::move(b));
  }
  // Compares the number of rows only; names and verse ranges are returned as stored.
  if (out.size() != canon::BOOKS.size())
    return Error::canon_mismatch("the database carries " + std::to_string(out.size()) + " books, the canon names " +
                                 std::to_string(canon::BOOKS.size()));
  return out;
}

}  // namespace ostrane::content::chapters
