/*
 * Builds a fresh SQLite file from the assembled content in one pass. The entry function clears the
 * old file, opens a new one and hands the connection to a single function that creates the tables,
 * fills them in one transaction and then builds the indexes and search tables. Rows are linked
 * only by ids worked out during the loops, so the order of the loops and the way ids are counted
 * decide whether child rows point at the right parents. Footnote text goes in as a small JSON
 * array made by a separate helper.
 */
#include "write.hpp"

#include <cstdio>
#include <filesystem>

#include "db/sqlite.hpp"
#include "json/json.hpp"

namespace ostrane::content_build {
namespace {

// The inserts below name no columns, so the order of columns here must match the parameter numbers
// bound there. STRICT makes SQLite refuse a value that does not fit its column type. No foreign
// keys are declared, so a wrong parent id would be stored without an error. The columns lacking
// NOT NULL, such as poetry_level and parent_id, are those bound to NULL when the value is absent.
constexpr const char* kSchema = R"sql(
CREATE TABLE books (id INTEGER PRIMARY KEY, name TEXT NOT NULL, ref_name TEXT NOT NULL, slug TEXT NOT NULL,
  abbrev TEXT NOT NULL, testament TEXT NOT NULL, chapters INTEGER NOT NULL, first_verse_id INTEGER NOT NULL,
  last_verse_id INTEGER NOT NULL) STRICT;
CREATE TABLE chapters (id INTEGER PRIMARY KEY, book_id INTEGER NOT NULL, number INTEGER NOT NULL) STRICT;
CREATE TABLE verses (id INTEGER PRIMARY KEY, text TEXT NOT NULL, omitted INTEGER NOT NULL,
  chapter_id INTEGER NOT NULL) STRICT;
CREATE TABLE blocks (id INTEGER PRIMARY KEY, chapter_id INTEGER NOT NULL, ord INTEGER NOT NULL, kind TEXT NOT NULL,
  poetry_level INTEGER, refrain INTEGER NOT NULL, declarative INTEGER NOT NULL, superscription INTEGER NOT NULL) STRICT;
CREATE TABLE segments (id INTEGER PRIMARY KEY, block_id INTEGER NOT NULL, ord INTEGER NOT NULL, verse_id INTEGER,
  marker INTEGER NOT NULL, anchor INTEGER NOT NULL, text TEXT NOT NULL, verse_offset INTEGER NOT NULL) STRICT;
CREATE TABLE segment_wj (segment_id INTEGER NOT NULL, start_off INTEGER NOT NULL, end_off INTEGER NOT NULL,
  ord INTEGER NOT NULL) STRICT;
CREATE TABLE footnotes (id INTEGER PRIMARY KEY, chapter_id INTEGER NOT NULL, ord INTEGER NOT NULL,
  letter TEXT NOT NULL, verse_id INTEGER NOT NULL, runs TEXT NOT NULL) STRICT;
CREATE TABLE heading_refs (block_id INTEGER NOT NULL, ord INTEGER NOT NULL, label TEXT NOT NULL,
  start_verse_id INTEGER NOT NULL, end_verse_id INTEGER NOT NULL) STRICT;
CREATE TABLE outline_entries (id INTEGER PRIMARY KEY, book_id INTEGER NOT NULL, ord INTEGER NOT NULL,
  parent_id INTEGER, level INTEGER NOT NULL, marker TEXT NOT NULL, title TEXT NOT NULL, range_text TEXT NOT NULL,
  start_verse_id INTEGER, end_verse_id INTEGER) STRICT;
CREATE TABLE content_meta (key TEXT PRIMARY KEY, value TEXT NOT NULL) STRICT;
CREATE TABLE topics (id INTEGER PRIMARY KEY, parent_id INTEGER, name TEXT NOT NULL, path TEXT NOT NULL,
  depth INTEGER NOT NULL) STRICT;
CREATE TABLE topic_entries (id INTEGER PRIMARY KEY, topic_id INTEGER NOT NULL, ord INTEGER NOT NULL,
  ref_text TEXT NOT NULL) STRICT;
CREATE TABLE topic_targets (entry_id INTEGER NOT NULL, ord INTEGER NOT NULL, label TEXT NOT NULL,
  start_verse_id INTEGER NOT NULL, end_verse_id INTEGER NOT NULL) STRICT;
)sql";

// Run after the rows are in, so each index is built once instead of being updated on every insert.
// The search tables keep no copy of the text: they read it from verses and topics by id, and
// 'rebuild' fills them from the rows present at that moment. Rows added later would not be found
// by search without another rebuild. The prefix option adds indexes for the first two and three
// characters of a word, for verses only.
constexpr const char* kIndexesAndSearch = R"sql(
CREATE INDEX verses_chapter ON verses(chapter_id);
CREATE INDEX blocks_chapter_ord ON blocks(chapter_id, ord);
CREATE INDEX segments_block_ord ON segments(block_id, ord);
CREATE INDEX segment_wj_segment_ord ON segment_wj(segment_id, ord);
CREATE INDEX footnotes_chapter_ord ON footnotes(chapter_id, ord);
CREATE INDEX heading_refs_block_ord ON heading_refs(block_id, ord);
CREATE INDEX outline_entries_book_ord ON outline_entries(book_id, ord);
CREATE INDEX topics_parent_path ON topics(parent_id, path);
CREATE INDEX topic_entries_topic_ord ON topic_entries(topic_id, ord);
CREATE INDEX topic_targets_entry_ord ON topic_targets(entry_id, ord);
CREATE INDEX topic_targets_range ON topic_targets(start_verse_id, end_verse_id);
CREATE VIRTUAL TABLE verses_fts USING fts5(text, content='verses', content_rowid='id',
  tokenize='unicode61 remove_diacritics 2', prefix='2 3');
INSERT INTO verses_fts(verses_fts) VALUES('rebuild');
INSERT INTO verses_fts(verses_fts) VALUES('optimize');
CREATE VIRTUAL TABLE topics_fts USING fts5(path, content='topics', content_rowid='id',
  tokenize='unicode61 remove_diacritics 2');
INSERT INTO topics_fts(topics_fts) VALUES('rebuild');
INSERT INTO topics_fts(topics_fts) VALUES('optimize');
)sql";

// Binds NULL explicitly when there is no verse, because resetting a statement keeps its old
// bindings: skipping the call would store the previous row's verse again.
Result<void> bind_opt(db::Statement& st, int index, const std::optional<VerseId>& v) {
  if (v) return st.bind_int(index, *v);
  return st.bind_null(index);
}

// Each prepared statement is reused for many rows: bind, run, reset. The reset has to come before
// the next bind, since SQLite refuses to bind to a statement that has been stepped and not reset.
Result<void> write_tables(db::Connection& conn, const Content& content) {
  // The tables must exist before the inserts are prepared, as SQLite resolves table names when it
  // prepares a statement.
  TRY(conn.exec(kSchema));
  auto tx = TRY(db::Transaction::begin(conn, db::Transaction::Kind::Immediate));

  auto books = TRY(conn.prepare("INSERT INTO books VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)"));
  auto chapters = TRY(conn.prepare("INSERT INTO chapters VALUES (?1, ?2, ?3)"));
  auto verses = TRY(conn.prepare("INSERT INTO verses VALUES (?1, ?2, ?3, ?4)"));
  // Books, chapters and verses come from the canon table, not from the content, so a verse has its
  // row even if the content holds no text for it.
  for (const CanonBook& b : canon::BOOKS) {
    int lastch = b.chapter_count();
    TRY(books.bind_int(1, b.number));
    TRY(books.bind_text(2, b.name));
    TRY(books.bind_text(3, b.ref_name));
    TRY(books.bind_text(4, b.slug));
    TRY(books.bind_text(5, b.abbrev));
    TRY(books.bind_text(6, b.number <= 39 ? "ot" : "nt"));
    TRY(books.bind_int(7, lastch));
    TRY(books.bind_int(8, make_verse_id(b.number, 1, 1)));
    // The verse counts are indexed from zero: for a book of 3 chapters, the count for chapter 3 is
    // verses[2], and that is also the number of the book's last verse.
    TRY(books.bind_int(9, make_verse_id(b.number, lastch, b.verses[static_cast<std::size_t>(lastch - 1)])));
    TRY(books.run());
    TRY(books.reset());
    for (int c = 1; c <= lastch; ++c) {
      // Verses, blocks and footnotes compute their chapter_id with this same function; a change to
      // one use must be made to all.
      TRY(chapters.bind_int(1, chapter_key(b.number, c)));
      TRY(chapters.bind_int(2, b.number));
      TRY(chapters.bind_int(3, c));
      TRY(chapters.run());
    TRY(chapters.reset());
      for (int v = 1; v <= b.verses[static_cast<std::size_t>(c - 1)]; ++v) {
        VerseId id = make_verse_id(b.number, c, v);
        bool omitted = canon::is_omitted(id);
        auto it = content.verse_text.find(id);
        TRY(verses.bind_int(1, id));
        // An omitted verse is written without text even if the content has some for it; the
        // omitted column tells it apart from a verse whose text was merely not found.
        TRY(verses.bind_text(2, (omitted || it == content.verse_text.end()) ? std::string_view{} : std::string_view(it->second)));
        TRY(verses.bind_int(3, omitted ? 1 : 0));
        TRY(verses.bind_int(4, chapter_key(b.number, c)));
        TRY(verses.run());
    TRY(verses.reset());
      }
    }
  }

  auto blocks = TRY(conn.prepare("INSERT INTO blocks VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)"));
  auto segments = TRY(conn.prepare("INSERT INTO segments VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)"));
  auto spans = TRY(conn.prepare("INSERT INTO segment_wj VALUES (?1, ?2, ?3, ?4)"));
  auto notes = TRY(conn.prepare("INSERT INTO footnotes VALUES (?1, ?2, ?3, ?4, ?5, ?6)"));
  auto hrefs = TRY(conn.prepare("INSERT INTO heading_refs VALUES (?1, ?2, ?3, ?4, ?5)"));
  // These ids run on through the whole database, while each ord restarts at 0 within its parent.
  // If the first chapter has 5 blocks, the second block of the next chapter gets id 7 and ord 1.
  std::int64_t block_id = 0, segment_id = 0, footnote_id = 0;
  for (const Chapter& ch : content.chapters) {
    std::int64_t chapter_id = chapter_key(ch.book, ch.number);
    for (std::size_t bi = 0; bi < ch.blocks.size(); ++bi) {
      const Block& b = ch.blocks[bi];
      ++block_id;
      TRY(blocks.bind_int(1, block_id));
      TRY(blocks.bind_int(2, chapter_id));
      TRY(blocks.bind_int(3, static_cast<std::int64_t>(bi)));
      TRY(blocks.bind_text(4, b.kind));
      if (b.poetry_level) TRY(blocks.bind_int(5, *b.poetry_level));
      else TRY(blocks.bind_null(5));
      TRY(blocks.bind_int(6, b.refrain));
      TRY(blocks.bind_int(7, b.declarative));
      TRY(blocks.bind_int(8, b.superscription));
      TRY(blocks.run());
    TRY(blocks.reset());
      for (std::size_t si = 0; si < b.segments.size(); ++si) {
        const Segment& s = b.segments[si];
        ++segment_id;
        TRY(segments.bind_int(1, segment_id));
        TRY(segments.bind_int(2, block_id));
        TRY(segments.bind_int(3, static_cast<std::int64_t>(si)));
        TRY(bind_opt(segments, 4, s.verse));
        TRY(segments.bind_int(5, s.marker));
        TRY(segments.bind_int(6, s.anchor));
        TRY(segments.bind_text(7, s.text));
        TRY(segments.bind_int(8, s.verse_offset));
        TRY(segments.run());
    TRY(segments.reset());
        for (std::size_t wi = 0; wi < s.wj.size(); ++wi) {
          TRY(spans.bind_int(1, segment_id));
          TRY(spans.bind_int(2, s.wj[wi].start));
          TRY(spans.bind_int(3, s.wj[wi].end));
          TRY(spans.bind_int(4, static_cast<std::int64_t>(wi)));
          TRY(spans.run());
    TRY(spans.reset());
        }
      }
      for (std::size_t ri = 0; ri < b.refs.size(); ++ri) {
        TRY(hrefs.bind_int(1, block_id));
        TRY(hrefs.bind_int(2, static_cast<std::int64_t>(ri)));
        TRY(hrefs.bind_text(3, b.refs[ri].label));
        TRY(hrefs.bind_int(4, b.refs[ri].start));
        TRY(hrefs.bind_int(5, b.refs[ri].end));
        TRY(hrefs.run());
    TRY(hrefs.reset());
      }
    }
    for (std::size_t fi = 0; fi < ch.footnotes.size(); ++fi) {
      const Footnote& f = ch.footnotes[fi];
      ++footnote_id;
      TRY(notes.bind_int(1, footnote_id));
      TRY(notes.bind_int(2, chapter_id));
      TRY(notes.bind_int(3, static_cast<std::int64_t>(fi)));
      TRY(notes.bind_text(4, f.letter));
      TRY(notes.bind_int(5, f.verse));
      TRY(notes.bind_text(6, runs_json(f.runs)));
      TRY(notes.run());
    TRY(notes.reset());
    }
  }

  auto outline = TRY(conn.prepare("INSERT INTO outline_entries VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10)"));
  int last_book = 0;
  std::int64_t ord = 0;
  for (std::size_t i = 0; i < content.outline.size(); ++i) {
    const OutlineEntry& e = content.outline[i];
    // Restarts the order at each change of book: entries for books 1, 1, 2 get ord 0, 1, 0. The
    // entries of a book must therefore stand together in the outline, or its ord values would
    // repeat.
    if (e.book != last_book) ord = 0;
    last_book = e.book;
    TRY(outline.bind_int(1, static_cast<std::int64_t>(i + 1)));
    TRY(outline.bind_int(2, e.book));
    TRY(outline.bind_int(3, ord++));
    // A parent is a position in the whole outline, and ids are positions plus one, so both shift
    // alike: the entry at position 4 with parent 2 is stored as id 5 with parent_id 3.
    if (e.parent) TRY(outline.bind_int(4, static_cast<std::int64_t>(*e.parent + 1)));
    else TRY(outline.bind_null(4));
    TRY(outline.bind_int(5, e.level));
    TRY(outline.bind_text(6, e.marker));
    TRY(outline.bind_text(7, e.title));
    TRY(outline.bind_text(8, e.range_text));
    TRY(bind_opt(outline, 9, e.start));
    TRY(bind_opt(outline, 10, e.end));
    TRY(outline.run());
    TRY(outline.reset());
  }

  auto topics = TRY(conn.prepare("INSERT INTO topics VALUES (?1, ?2, ?3, ?4, ?5)"));
  auto entries = TRY(conn.prepare("INSERT INTO topic_entries VALUES (?1, ?2, ?3, ?4)"));
  auto targets = TRY(conn.prepare("INSERT INTO topic_targets VALUES (?1, ?2, ?3, ?4, ?5)"));
  std::int64_t entry_id = 0;
  for (std::size_t i = 0; i < content.topics.size(); ++i) {
    const Topic& t = content.topics[i];
    TRY(topics.bind_int(1, static_cast<std::int64_t>(i + 1)));
    // Same shift as for the outline; the entries below use the position plus one as their topic_id
    // too.
    if (t.parent) TRY(topics.bind_int(2, static_cast<std::int64_t>(*t.parent + 1)));
    else TRY(topics.bind_null(2));
    TRY(topics.bind_text(3, t.name));
    TRY(topics.bind_text(4, t.path));
    TRY(topics.bind_int(5, t.depth));
    TRY(topics.run());
    TRY(topics.reset());
    for (std::size_t ei = 0; ei < t.entries.size(); ++ei) {
      const TopicEntry& e = t.entries[ei];
      ++entry_id;
      TRY(entries.bind_int(1, entry_id));
      TRY(entries.bind_int(2, static_cast<std::int64_t>(i + 1)));
      TRY(entries.bind_int(3, static_cast<std::int64_t>(ei)));
      TRY(entries.bind_text(4, e.ref_text));
      TRY(entries.run());
    TRY(entries.reset());
      for (std::size_t ti = 0; ti < e.targets.size(); ++ti) {
        TRY(targets.bind_int(1, entry_id));
        TRY(targets.bind_int(2, static_cast<std::int64_t>(ti)));
        TRY(targets.bind_text(3, e.targets[ti].label));
        TRY(targets.bind_int(4, e.targets[ti].start));
        TRY(targets.bind_int(5, e.targets[ti].end));
        TRY(targets.run());
    TRY(targets.reset());
      }
    }
  }

  auto meta = TRY(conn.prepare("INSERT INTO content_meta VALUES (?1, ?2)"));
  // The key is the primary key, so a repeated one would make the insert fail.
  for (const auto& [key, value] : content.meta.values) {
    TRY(meta.bind_text(1, key));
    TRY(meta.bind_text(2, value));
    TRY(meta.run());
    TRY(meta.reset());
  }
  TRY(conn.exec(kIndexesAndSearch));
  TRY(tx.commit());
  return ok();
}

}  // namespace

// Turns runs into an array of objects, in order: plain "a" followed by italic "b" gives
// [{"t":"a"},{"t":"b","i":1}].
std::string runs_json(const std::vector<Run>& runs) {
  json::Writer w;
  w.begin_array();
  for (const Run& r : runs) {
    w.begin_object().key("t").string(r.text);
    // Being a reference wins over italics, so an italic reference loses its "i". Without a target
    // it still gets an empty "ref" array, which keeps it distinct from plain text.
    if (r.is_ref) {
      w.key("ref").begin_array();
      if (r.target) w.integer(*r.target);
      w.end_array();
    } else if (r.italic) {
      w.key("i").integer(1);
    }
    w.end_object();
  }
  w.end_array();
  return w.take();
}

// Replaces whatever is at the path. The journal is off during the load, so SQLite cannot undo a
// partial write: after an error the file must not be used, and a new run starts over.
Result<void> write_database(const Content& content, const std::string& path) {
  std::error_code ec;
  // A missing file is no error here. If an old database could not be removed, creating the tables
  // would fail because they already exist.
  std::filesystem::remove(path, ec);
  auto conn = TRY(db::Connection::open(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE));
  TRY(conn.exec("PRAGMA journal_mode = OFF"));
  TRY(conn.exec("PRAGMA synchronous = OFF"));
  TRY(write_tables(conn, content));
  // This and VACUUM must follow the commit, as neither works inside a transaction. VACUUM may
  // renumber rows in tables without an INTEGER PRIMARY KEY; the search tables stay valid because
  // the ids they rely on are such keys.
  TRY(conn.exec("PRAGMA journal_mode = DELETE"));
  TRY(conn.exec("VACUUM"));
  return ok();
}

}  // namespace ostrane::content_build
