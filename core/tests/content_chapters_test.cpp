/*
 * Fills small content databases with hand-written rows and checks what the chapter, book, footnote
 * and outline readers return for them. Rows are written before the connection is opened, and they
 * are often inserted out of order or beside rows of another chapter, so that a reader relying on
 * storage order or missing a filter fails. Two kinds of failure are kept apart: a call that
 * returns an error, and a chapter call that succeeds but reports the chapter as unreadable with a
 * reason. The footnote run parser is also tested directly on JSON text, without a database.
 */
#include <gtest/gtest.h>

#include "content/chapters.hpp"
#include "content/footnotes.hpp"
#include "content/outlines.hpp"
#include "content_fixture.hpp"

using namespace ostrane;
using ostrane::testing_content::Fixture;
namespace chapters = ostrane::content::chapters;

namespace {

// Genesis 1 with a heading, a prose paragraph and a poetry line; verse 2 runs over two blocks.
void genesis_one(Fixture& fx) {
  // Ids are built from their position: chapter 1001 is book 1 times 1000 plus chapter 1, and verse
  // 1001002 is book 1, chapter 1, verse 2.
  fx.add_chapter(1, 1);
  // Segments 102 and 101, the two spans of segment 101 and footnotes 7 and 6 are inserted against
  // their ord, so a right result must come from sorting. The span of segment 999 and the footnote
  // of chapter 1002 are strays that must not show up.
  fx.exec(R"sql(
    INSERT INTO blocks VALUES (10, 1001, 0, 'hdg', NULL, 0, 0, 0);
    INSERT INTO blocks VALUES (11, 1001, 1, 'p', NULL, 0, 1, 0);
    INSERT INTO blocks VALUES (12, 1001, 2, 'q', 2, 1, 0, 1);
    INSERT INTO segments VALUES (100, 10, 0, NULL, 0, 0, 'The Creation', 0);
    INSERT INTO segments VALUES (102, 11, 1, 1001002, 1, 1, 'Now the earth', 0);
    INSERT INTO segments VALUES (101, 11, 0, 1001001, 1, 1, 'In the beginning', 0);
    INSERT INTO segments VALUES (103, 12, 0, 1001002, 0, 0, 'was formless', 14);
    INSERT INTO segment_wj VALUES (101, 7, 16, 1);
    INSERT INTO segment_wj VALUES (101, 0, 2, 0);
    INSERT INTO segment_wj VALUES (999, 0, 1, 0);
    INSERT INTO footnotes VALUES (7, 1001, 1, 'b', 1001002, '[{"t":"Or "},{"t":"void","i":1}]');
    INSERT INTO footnotes VALUES (6, 1001, 0, 'a', 1001001, '[{"t":"See ","ref":null},{"t":"John 1:1","ref":[43001001]}]');
    INSERT INTO footnotes VALUES (8, 1002, 0, 'a', 1002001, '[]');
  )sql");
}

// Checks both layers, the call itself and then the chapter's status. The function returns a value,
// so gtest's ASSERT macros can't be used here; after a failed call it hands back an empty chapter.
model::Chapter ok_chapter(db::Connection& conn, std::uint8_t book, std::uint16_t chapter) {
  auto r = chapters::get_chapter(conn, book, chapter);
  EXPECT_TRUE(r.ok()) << (r.ok() ? "" : r.error().message());
  if (!r.ok()) return {};
  EXPECT_TRUE(r->is_ok()) << r->reason;
  return r->chapter;
}

// The call has to succeed here, since an unreadable chapter is an answer and not an error. The
// "<error>" text matches none of the expected reasons, so the caller's comparison fails as well.
std::string unreadable_reason(db::Connection& conn, std::uint8_t book, std::uint16_t chapter) {
  auto r = chapters::get_chapter(conn, book, chapter);
  EXPECT_TRUE(r.ok()) << (r.ok() ? "" : r.error().message());
  if (!r.ok()) return "<error>";
  EXPECT_FALSE(r->is_ok());
  return r->reason;
}

}  // namespace

TEST(ContentChapters, AssemblesBlocksSegmentsSpansAndFootnotes) {
  Fixture fx;
  genesis_one(fx);
  auto conn = fx.open();
  const model::Chapter ch = ok_chapter(conn, 1, 1);
  EXPECT_EQ(ch.book, 1);
  EXPECT_EQ(ch.number, 1);
  // ASSERT rather than EXPECT, because the indexing below would run past the end of a shorter
  // list.
  ASSERT_EQ(ch.blocks.size(), 3u);
  const auto& hdg = ch.blocks[0];
  EXPECT_EQ(hdg.kind, model::BlockKind::Hdg);
  ASSERT_EQ(hdg.segments.size(), 1u);
  // Heading text belongs to no verse.
  EXPECT_FALSE(hdg.segments[0].verse_id.has_value());
  EXPECT_EQ(hdg.segments[0].text, "The Creation");

  const auto& p = ch.blocks[1];
  EXPECT_EQ(p.kind, model::BlockKind::P);
  EXPECT_FALSE(p.poetry_level.has_value());
  EXPECT_TRUE(p.declarative);
  ASSERT_EQ(p.segments.size(), 2u);  // by segment ord, not id or insertion order
  EXPECT_EQ(p.segments[0].text, "In the beginning");
  // Offsets exclude the end: in "In the beginning", 0 to 2 is "In" and 7 to 16 is "beginning".
  EXPECT_EQ(p.segments[0].wj, (std::vector<Span>{{0, 2}, {7, 16}}));  // by span ord
  EXPECT_TRUE(p.segments[1].wj.empty());

  const auto& q = ch.blocks[2];
  EXPECT_EQ(q.kind, model::BlockKind::P);  // "q" is delivered as a paragraph
  // The poetry level is what still tells a poetry line from prose once both have kind P.
  EXPECT_EQ(q.poetry_level, std::optional<std::uint8_t>(2));
  EXPECT_TRUE(q.refrain);
  EXPECT_TRUE(q.superscription);
  ASSERT_EQ(q.segments.size(), 1u);
  // Verse 2 continues here with its own offset.
  EXPECT_EQ(q.segments[0].verse_id, std::optional<VerseId>(1001002));
  // "Now the earth" has 13 characters and a space joins the two parts, so the second part starts
  // at 14.
  EXPECT_EQ(q.segments[0].verse_offset, 14u);
  EXPECT_FALSE(q.segments[0].marker);

  ASSERT_EQ(ch.footnotes.size(), 2u);  // by ord; the other chapter's footnote stays out
  EXPECT_EQ(ch.footnotes[0].id, 6);
  // A null "ref" leaves a plain run, while a list makes a reference to its first id.
  EXPECT_EQ(ch.footnotes[0].runs,
            (std::vector<model::FootnoteRun>{model::FootnoteRun::plain("See "),
                                             model::FootnoteRun::ref("John 1:1", 43001001)}));
  EXPECT_EQ(ch.footnotes[1].runs,
            (std::vector<model::FootnoteRun>{model::FootnoteRun::plain("Or "), model::FootnoteRun::italic("void")}));
  EXPECT_TRUE(ch.omitted.empty());
}

TEST(ContentChapters, KindsOtherThanHeadingAndLabelAreParagraphs) {
  Fixture fx;
  fx.add_chapter(1, 1);
  // The match is exact: an empty kind and upper-case 'HDG' both fall back to a paragraph.
  fx.exec(R"sql(
    INSERT INTO blocks(id, chapter_id, ord, kind) VALUES (1, 1001, 0, 'label'), (2, 1001, 1, ''),
      (3, 1001, 2, 'HDG'), (4, 1001, 3, 'hdg');
  )sql");
  auto conn = fx.open();
  const auto ch = ok_chapter(conn, 1, 1);
  ASSERT_EQ(ch.blocks.size(), 4u);
  EXPECT_EQ(ch.blocks[0].kind, model::BlockKind::Label);
  EXPECT_EQ(ch.blocks[1].kind, model::BlockKind::P);
  EXPECT_EQ(ch.blocks[2].kind, model::BlockKind::P);
  EXPECT_EQ(ch.blocks[3].kind, model::BlockKind::Hdg);
}

TEST(ContentChapters, RequestsOutsideTheCanonAreInvalid) {
  Fixture fx;  // no tables are needed: the database is not touched
  auto conn = fx.open();
  struct Case {
    std::uint8_t book;
    std::uint16_t chapter;
    const char* message;
  };
  // Values just outside the limits: books run from 1 to 66, and chapters from 1 to the book's own
  // count.
  const Case cases[] = {
      {0, 1, "invalid annotation: no book 0"},
      {67, 1, "invalid annotation: no book 67"},
      {1, 0, "invalid annotation: Genesis has 50 chapters, not 0"},
      {1, 51, "invalid annotation: Genesis has 50 chapters, not 51"},
      {19, 151, "invalid annotation: Psalms has 150 chapters, not 151"},
  };
  for (const auto& c : cases) {
    auto r = chapters::get_chapter(conn, c.book, c.chapter);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().kind(), Error::Kind::Invalid);
    EXPECT_EQ(r.error().message(), c.message);
  }
}

TEST(ContentChapters, UnreadableChaptersSayWhy) {
  Fixture fx;
  fx.add_chapter(19, 22);
  // Only Psalm 22 is stored, so asking for Psalm 23 finds no chapter.
  fx.run("INSERT INTO blocks(id, chapter_id, ord, kind) VALUES (1, 19022, 0, 'p')");
  // Matthew 17 without the row of its omitted verse 21.
  fx.add_chapter(40, 17);
  // An omitted verse still needs its row, because the count is compared with the canon's 27;
  // without verse 21 there are 26.
  fx.run("DELETE FROM verses WHERE id = 40017021");
  fx.run("INSERT INTO blocks(id, chapter_id, ord, kind) VALUES (2, 40017, 0, 'p')");
  fx.add_chapter(1, 2);  // verses but no blocks
  auto conn = fx.open();
  EXPECT_EQ(unreadable_reason(conn, 19, 23), "Psalm 23 is not in this database");
  EXPECT_EQ(unreadable_reason(conn, 40, 17), "Matthew 17 carries 26 verses, the canon says 27");
  EXPECT_EQ(unreadable_reason(conn, 1, 2), "Genesis 2 has no blocks");
  // The unreadable state also has a JSON form, with the reason in place of the chapter.
  EXPECT_EQ(model::to_json(chapters::get_chapter(conn, 19, 23).value()),
            R"({"status":"unreadable","value":{"reason":"Psalm 23 is not in this database"}})");
}

TEST(ContentChapters, OmittedVersesOfTheChapter) {
  Fixture fx;
  fx.add_chapter(41, 9);  // Mark 9:44 and 9:46
  fx.run("INSERT INTO blocks(id, chapter_id, ord, kind) VALUES (1, 41009, 0, 'p')");
  fx.add_chapter(40, 17);
  fx.run("INSERT INTO blocks(id, chapter_id, ord, kind) VALUES (2, 40017, 0, 'p')");
  auto conn = fx.open();
  // The list holds verse numbers within the chapter, 44 and not 41009044. Both chapters share one
  // database, so each call must also keep to its own.
  EXPECT_EQ(ok_chapter(conn, 41, 9).omitted, (std::vector<std::uint16_t>{44, 46}));
  EXPECT_EQ(ok_chapter(conn, 40, 17).omitted, (std::vector<std::uint16_t>{21}));
}

namespace {
// A function whose value changes after its first call lets a view of blocks contradict itself
// between the block list and the segment join, as a damaged database could.
void phase(sqlite3_context* ctx, int, sqlite3_value**) {
  // The counter lives in the test and arrives as SQLite user data, so the function keeps no state
  // of its own between tests.
  auto* calls = static_cast<int*>(sqlite3_user_data(ctx));
  sqlite3_result_int(ctx, (*calls)++ == 0 ? 0 : 100);
}
}  // namespace

TEST(ContentChapters, SegmentOfABlockOutsideTheChapterIsACanonMismatch) {
  Fixture fx;
  fx.add_chapter(1, 1);
  // The stored block has id 1. The view's first evaluation adds 0, so the block list holds block
  // 1; the next adds 100, so the join sees 101 and matches the segment's block id. The reader then
  // holds a segment whose block it never listed.
  fx.exec(R"sql(
    DROP TABLE blocks;
    CREATE TABLE block_rows(id INTEGER PRIMARY KEY, chapter_id INTEGER, ord INTEGER, kind TEXT, poetry_level INTEGER,
      refrain INTEGER DEFAULT 0, declarative INTEGER DEFAULT 0, superscription INTEGER DEFAULT 0);
    CREATE VIEW blocks AS SELECT id + phase() AS id, chapter_id, ord, kind, poetry_level, refrain, declarative,
      superscription FROM block_rows;
    INSERT INTO block_rows(id, chapter_id, ord, kind) VALUES (1, 1001, 0, 'p');
    INSERT INTO segments VALUES (1, 101, 0, 1001001, 1, 1, 'In the beginning', 0);
  )sql");
  fx.finish();
  auto opened = content::open::open(fx.file());
  ASSERT_TRUE(opened.ok());
  int calls = 0;
  // The function must be registered on this connection before the view is read, or the query can't
  // be prepared. It isn't flagged as deterministic, which would allow SQLite to reuse one result
  // for several calls.
  ASSERT_EQ(sqlite3_create_function(opened->handle(), "phase", 0, SQLITE_UTF8, &calls, phase, nullptr, nullptr),
            SQLITE_OK);
  auto r = chapters::get_chapter(*opened, 1, 1);
  ASSERT_FALSE(r.ok());
  // The contradiction is an error of the call, not an unreadable chapter with a reason.
  EXPECT_EQ(r.error().kind(), Error::Kind::CanonMismatch);
  EXPECT_EQ(r.error().message(),
            "GATE 10 FAILED: canon and the corpus disagree: segment references block 101, not in this chapter");
}

TEST(ContentChapters, BadFootnoteRunsFailTheWholeChapter) {
  Fixture fx;
  fx.add_chapter(1, 1);
  fx.exec(R"sql(
    INSERT INTO blocks(id, chapter_id, ord, kind) VALUES (1, 1001, 0, 'p');
    INSERT INTO footnotes VALUES (77, 1001, 0, 'a', 1001001, 'not json');
  )sql");
  auto conn = fx.open();
  auto r = chapters::get_chapter(conn, 1, 1);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().kind(), Error::Kind::TextShape);
  // rfind with position 0 tests for a prefix. The parser's own wording follows it and is left
  // open.
  EXPECT_EQ(r.error().message().rfind("text shape at footnotes.runs id 77: not a run list: ", 0), 0u)
      << r.error().message();
}

TEST(ContentChapters, StrictColumnReads) {
  struct Case {
    const char* sql;
  };
  // Each statement damages one column, in all rows of its table. The cases cover nulls, a blob or
  // text of the wrong type, a fraction where an integer belongs, and a value that has the text
  // type but isn't valid UTF-8. None of them may be converted quietly or replaced by a default.
  const Case cases[] = {
      {"UPDATE segments SET text = NULL"},
      {"UPDATE segments SET text = X'41'"},  // a blob
      {"UPDATE segments SET verse_offset = NULL"},
      {"UPDATE segments SET marker = 'yes'"},
      {"UPDATE blocks SET kind = NULL"},
      {"UPDATE blocks SET refrain = NULL"},
      {"UPDATE segments SET text = CAST(X'C328' AS TEXT)"},
      {"UPDATE footnotes SET letter = NULL"},
      {"UPDATE segment_wj SET start_off = 1.5"},
  };
  for (const auto& c : cases) {
    // A fresh database for each case, so that one case's damage can't cause the next one's
    // failure.
    Fixture fx;
    genesis_one(fx);
    fx.exec(c.sql);
    auto conn = fx.open();
    auto r = chapters::get_chapter(conn, 1, 1);
    ASSERT_FALSE(r.ok()) << c.sql;
    EXPECT_EQ(r.error().kind(), Error::Kind::Sqlite) << c.sql;
  }
}

TEST(ContentBooks, SixtySixRowsWhateverTheirNames) {
  {
    Fixture fx;
    fx.add_books();
    // Names are taken from the database as they stand; the number of rows is what gets checked.
    fx.run("UPDATE books SET name = 'Renamed' WHERE id = 2");
    auto conn = fx.open();
    auto books = chapters::get_books(conn);
    ASSERT_TRUE(books.ok()) << books.error().message();
    ASSERT_EQ(books->size(), 66u);
    EXPECT_EQ((*books)[0].name, "Genesis");
    EXPECT_EQ((*books)[1].name, "Renamed");
    // Row i holds book i + 1, so index 18 is book 19. Its name in references is the singular
    // "Psalm".
    EXPECT_EQ((*books)[18].ref_name, "Psalm");
    EXPECT_EQ((*books)[18].chapters, 150);
    EXPECT_EQ((*books)[65].last_verse_id, 66022021);
    EXPECT_EQ((*books)[42].testament, "nt");
    EXPECT_EQ(model::to_json((*books)[0]),
              R"({"id":1,"name":"Genesis","refName":"Genesis","slug":"gen","abbrev":"Gen","testament":"ot","chapters":50,"firstVerseId":1001001,"lastVerseId":1050026})");
  }
  {
    Fixture fx;
    fx.add_books();
    // One missing row fails the whole call instead of giving a shorter list.
    fx.run("DELETE FROM books WHERE id = 66");
    auto conn = fx.open();
    auto books = chapters::get_books(conn);
    ASSERT_FALSE(books.ok());
    EXPECT_EQ(books.error().kind(), Error::Kind::CanonMismatch);
    EXPECT_EQ(books.error().message(),
              "GATE 10 FAILED: canon and the corpus disagree: the database carries 65 books, the canon names 66");
  }
}

TEST(ContentFootnotes, RunKinds) {
  using model::FootnoteRun;
  struct Case {
    const char* runs;
    std::vector<FootnoteRun> expected;
  };
  // A run is italic for "i" equal to 1 and no other number. A "ref" list wins over "i", even when
  // it is empty and gives no target; a null "ref" counts as absent. Of several ids the first is
  // taken, and unknown members are ignored. The array form gives text, italic flag and reference
  // by position. In the last case 4294967297 is 2^32 + 1, which leaves 1.
  const Case cases[] = {
      {"[]", {}},
      {R"([{"t":"Or","i":1}])", {FootnoteRun::italic("Or")}},
      {R"([{"t":"Or","i":2}])", {FootnoteRun::plain("Or")}},
      {R"([{"t":"Or","i":null}])", {FootnoteRun::plain("Or")}},
      {R"([{"t":"Or","i":0}])", {FootnoteRun::plain("Or")}},
      {R"([{"t":"Or","i":-1}])", {FootnoteRun::plain("Or")}},
      {R"([{"t":"x","ref":[]}])", {FootnoteRun::ref("x", std::nullopt)}},
      {R"([{"t":"x","ref":[43003016,43003017]}])", {FootnoteRun::ref("x", 43003016)}},
      {R"([{"t":"x","i":1,"ref":[1001001]}])", {FootnoteRun::ref("x", 1001001)}},
      {R"([{"t":"x","ref":null,"i":1}])", {FootnoteRun::italic("x")}},
      {R"([{"t":"Or","x":[{}]}])", {FootnoteRun::plain("Or")}},
      {R"([["a",null,null],["b",1,null],["c",null,[5]]])",
       {FootnoteRun::plain("a"), FootnoteRun::italic("b"), FootnoteRun::ref("c", 5)}},
      // The target keeps the low 32 bits.
      {R"([{"t":"x","ref":[4294967297]}])", {FootnoteRun::ref("x", 1)}},
  };
  for (const auto& c : cases) {
    auto r = content::footnotes::parse_runs(c.runs);
    ASSERT_TRUE(r.ok()) << c.runs << ": " << r.error().message();
    EXPECT_EQ(*r, c.expected) << c.runs;
  }
}

TEST(ContentFootnotes, MalformedRunsAreRefused) {
  // Types are strict where values are not: "i" may be 2 or null, but not "1" or 1.0. Also refused
  // are a top level that isn't a list, a missing or non-string "t", a "ref" that isn't a list of
  // integers, repeated members, array runs without exactly three items, and text after the closing
  // bracket.
  const char* bad[] = {
      "not json",
      "{}",
      R"("text")",
      R"([{"i":1}])",
      R"([{"t":5}])",
      R"([{"t":null}])",
      R"([{"t":"a","i":"1"}])",
      R"([{"t":"a","i":1.0}])",
      R"([{"t":"a","ref":{}}])",
      R"([{"t":"a","ref":["x"]}])",
      R"([{"t":"a","ref":[1.5]}])",
      R"([{"t":"a","t":"b"}])",
      R"([{"t":"a","ref":[],"ref":[]}])",
      R"([["a",null]])",
      R"([["a",null,null,null]])",
      R"([5])",
      R"([{"t":"a"}] x)",
  };
  for (const char* runs : bad) EXPECT_FALSE(content::footnotes::parse_runs(runs).ok()) << runs;
}

TEST(ContentFootnotes, ChapterLookupsAndCrossReferences) {
  Fixture fx;
  genesis_one(fx);
  // The reference with ord 1 goes in first, so the expected order below shows sorting by ord.
  fx.exec(R"sql(
    INSERT INTO heading_refs VALUES (10, 1, 'John 1:1-3', 43001001, 43001003);
    INSERT INTO heading_refs VALUES (10, 0, 'Psalm 33:6', 19033006, 19033006);
  )sql");
  auto conn = fx.open();
  // Genesis has no chapter 51, yet this lookup by chapter id returns an empty list and no error.
  auto none = content::footnotes::get_footnotes(conn, 1051);
  ASSERT_TRUE(none.ok());
  EXPECT_TRUE(none->empty());
  auto refs = content::footnotes::get_cross_refs(conn, 10);
  ASSERT_TRUE(refs.ok());
  EXPECT_EQ(*refs, (std::vector<model::HeadingRef>{{"Psalm 33:6", 19033006, 19033006},
                                                   {"John 1:1-3", 43001001, 43001003}}));
  // Block 11 exists but has no references, which is an empty list too.
  EXPECT_TRUE(content::footnotes::get_cross_refs(conn, 11)->empty());
}

TEST(ContentOutlines, FlatListInOrder) {
  Fixture fx;
  // Entry 2 is stored before its parent, entry 1, and entry 3 belongs to another book. The result
  // must follow ord and leave entry 3 out.
  fx.exec(R"sql(
    INSERT INTO outline_entries VALUES (2, 1, 1, 1, 2, 'A.', 'Day one', '1:1-5', 1001001, 1001005);
    INSERT INTO outline_entries VALUES (1, 1, 0, NULL, 1, 'I.', 'Creation', '1:1-2:3', NULL, NULL);
    INSERT INTO outline_entries VALUES (3, 2, 0, NULL, 1, 'I.', 'Exodus', '', NULL, NULL);
  )sql");
  auto conn = fx.open();
  auto entries = content::outlines::get_outline(conn, 1);
  ASSERT_TRUE(entries.ok()) << entries.error().message();
  ASSERT_EQ(entries->size(), 2u);
  // The tree is delivered flat: a child is linked by parentId, not nested, and missing parents or
  // verse ids become JSON null.
  EXPECT_EQ(model::to_json(*entries),
            R"([{"id":1,"parentId":null,"level":1,"marker":"I.","title":"Creation","rangeText":"1:1-2:3","startVerseId":null,"endVerseId":null},)"
            R"({"id":2,"parentId":1,"level":2,"marker":"A.","title":"Day one","rangeText":"1:1-5","startVerseId":1001001,"endVerseId":1001005}])");
  // A book of the canon without entries gives an empty list; numbers outside the canon are errors.
  EXPECT_TRUE(content::outlines::get_outline(conn, 3)->empty());
  for (std::uint8_t book : {0, 67}) {
    auto r = content::outlines::get_outline(conn, book);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().message(), "invalid annotation: no book " + std::to_string(book));
  }
}
