// The built content database: its digest against the pinned constant, and the facts the
// readers rely on, read back with plain SQL.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include "checks.hpp"
#include "text_util.hpp"
#include "usfm.hpp"
#include "db/sqlite.hpp"
#include "ostrane/canon.hpp"
#include "ostrane/content_digest.hpp"
#include "verify/verify.hpp"

namespace ostrane::content_build {
namespace {

// Opens a connection to the built file for each test and offers two helpers that read one value
// from a query's first row.
class ContentDb : public ::testing::Test {
 protected:
  void SetUp() override {
    // SQLite parses the file: form and its parameters because of SQLITE_OPEN_URI. With immutable=1
    // it takes the file as unchanging and does no locking, so the file must not be rewritten while
    // the tests run.
    auto c = db::Connection::open(std::string("file:") + OSTRANE_CONTENT_DB + "?mode=ro&immutable=1",
                                  SQLITE_OPEN_READONLY | SQLITE_OPEN_URI);
    ASSERT_TRUE(c) << c.error().message();
    conn = std::move(*c);
  }
  // Returns the first column of the first row. A query that fails or finds no row is reported with
  // its SQL. The ASSERT macros return without a value and cannot be used in this function, so it
  // uses EXPECT and falls back to -1, which no caller expects as a count or id.
  std::int64_t integer(const std::string& sql) {
    auto st = conn.prepare(sql);
    EXPECT_TRUE(st) << sql;
    if (!st) return -1;
    auto row = st->step();
    EXPECT_TRUE(row && *row) << sql;
    auto v = st->column_int(0);
    EXPECT_TRUE(v) << sql;
    return v ? *v : -1;
  }
  // Works like integer() for text. The fallback "?" equals none of the texts expected below, so a
  // failed query also fails its comparison.
  std::string text(const std::string& sql) {
    auto st = conn.prepare(sql);
    EXPECT_TRUE(st) << sql;
    if (!st) return "?";
    auto row = st->step();
    EXPECT_TRUE(row && *row) << sql;
    auto v = st->column_text(0);
    EXPECT_TRUE(v) << sql;
    return v ? *v : "?";
  }
  db::Connection conn;
};

// Three values have to agree: the digest computed now from the rows, the pinned constant and the
// value stored in content_meta. The row count is the full 31102, so the omitted verses are part of
// the digest's rows as well.
TEST_F(ContentDb, VersesDigestIsThePinnedOne) {
  auto digest = verify::verses_sha256(conn);
  ASSERT_TRUE(digest) << digest.error().message();
  EXPECT_EQ(digest->rows, 31102u);
  EXPECT_EQ(digest->hex, kExpectedVersesSha256)
      << "the built verses digest is " << digest->hex << " but the pinned constant is " << kExpectedVersesSha256
      << "; if the verse text changed on purpose, update core/include/ostrane/content_digest.hpp";
  EXPECT_EQ(text("SELECT value FROM content_meta WHERE key = 'verses_sha256'"), digest->hex);
}

// Uses plain TEST and not the fixture, because the readers are given the path and not the
// fixture's connection.
TEST(ContentDbEngine, TheEngineReadsEveryChapterAndPassesTheContentCheck) {
  Problems problems;
  check_with_engine_readers(OSTRANE_CONTENT_DB, std::string(kExpectedVersesSha256), problems);
  for (const std::string& p : problems.list) ADD_FAILURE() << p;
}

// Runs in two stages. check_database needs nothing but the file, while check_divine_name compares
// the verses with words counted in the sources, so three source books are parsed again first. Both
// stages and the parsing add to the same problems list, which is reported at the end.
TEST_F(ContentDb, EveryBuilderCheckPassesOnTheShippedFile) {
  Problems problems;
  auto r = check_database(conn, problems);
  ASSERT_TRUE(r) << r.error().message();
  // The books whose source sets the divine name as a style.
  Content sources;
  for (auto [book, file] : {std::pair{1, "01GENBSB.usfm"}, std::pair{9, "091SABSB.usfm"}, std::pair{10, "102SABSB.usfm"}}) {
    // A file that cannot be opened gives an empty string here and no exception. The test still
    // fails, either at the normalisation or at the run counts below.
    std::ifstream in(std::string(OSTRANE_CONTENT_SRC) + "/bsb-usfm/" + file, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    auto nfc = to_nfc(bytes.str());
    ASSERT_TRUE(nfc) << file;
    read_usfm_book(book, "SRC", file, *nfc, sources, problems);
  }
  // Pins how often the style occurs per book. If the reader stopped seeing the style,
  // divine_name_words would be empty and the check below would have nothing to compare; these
  // counts fail first.
  EXPECT_EQ(sources.divine_name_runs, (std::map<int, int>{{1, 171}, {9, 3}, {10, 1}}));
  ASSERT_TRUE(check_divine_name(conn, sources.divine_name_words, problems));
  for (const std::string& p : problems.list) ADD_FAILURE() << p;
}

TEST_F(ContentDb, CanonShapeAndOmittedVerses) {
  EXPECT_EQ(integer("SELECT COUNT(*) FROM books"), 66);
  EXPECT_EQ(integer("SELECT COUNT(*) FROM chapters"), 1189);
  EXPECT_EQ(integer("SELECT COUNT(*) FROM verses"), 31102);
  // Four columns are joined to be checked in one query: ot, Psalm, psa and Ps.
  EXPECT_EQ(text("SELECT testament || ref_name || slug || abbrev FROM books WHERE id = 19"), "otPsalmpsaPs");
  // A verse id is book times 1000000 plus chapter times 1000 plus verse, so 66022021 is book 66,
  // chapter 22, verse 21.
  EXPECT_EQ(integer("SELECT last_verse_id FROM books WHERE id = 66"), 66022021);
  // An omitted verse keeps its row with empty text and has no segments, so the verse count and the
  // numbering stay whole. The query further down checks the other direction: a verse not flagged
  // as omitted must have text.
  EXPECT_EQ(integer("SELECT COUNT(*) FROM verses WHERE omitted = 1 AND text = ''"), 16);
  EXPECT_EQ(integer("SELECT omitted FROM verses WHERE id = 40017021"), 1);
  EXPECT_EQ(integer("SELECT COUNT(*) FROM segments WHERE verse_id = 40017021"), 0);
  // The publisher's note on the omission stays on the verse before it.
  EXPECT_GE(integer("SELECT COUNT(*) FROM footnotes WHERE verse_id = 40017020"), 1);
  EXPECT_EQ(integer("SELECT COUNT(*) FROM verses WHERE omitted = 0 AND text = ''"), 0);
  // typeof looks at how the value is stored, so a version stored as an integer fails here even
  // though it would print the same.
  EXPECT_EQ(integer("SELECT typeof(value) = 'text' FROM content_meta WHERE key = 'schema_version'"), 1);
}

TEST_F(ContentDb, TextsAsPrinted) {
  EXPECT_EQ(text("SELECT text FROM verses WHERE id = 1001001"), "In the beginning God created the heavens and the earth.");
  // The superscription begins verse 1 and sits in its own flagged block with the verse numeral.
  EXPECT_EQ(text("SELECT text FROM verses WHERE id = 19003001"),
            "A Psalm of David, when he fled from his son Absalom. O LORD, how my foes have increased! How many rise up against me!");
  // The segment with marker = 1 is the verse numeral. Its block must be the superscription's, not
  // the first poetry line's, or the numeral would appear after the superscription that already
  // belongs to verse 1.
  EXPECT_EQ(integer("SELECT b.superscription FROM segments s JOIN blocks b ON b.id = s.block_id "
                    "WHERE s.verse_id = 19003001 AND s.marker = 1"),
            1);
  // The superscription's note (\"6:0\") belongs to verse 1.
  EXPECT_EQ(integer("SELECT verse_id FROM footnotes WHERE chapter_id = 19006 AND ord = 0"), 19006001);
  // The Hebrew letter and its name make one label.
  EXPECT_EQ(text("SELECT s.text FROM blocks b JOIN segments s ON s.block_id = b.id WHERE b.chapter_id = 19119 AND "
                 "b.kind = 'label' ORDER BY b.ord LIMIT 1"),
            "\xD7\x90 ALEPH");
  // The divine name, a style in Genesis and Samuel alone, reads in capitals as everywhere else.
  const std::pair<VerseId, const char*> divine_name[] = {
      {1002004, "This is the account of the heavens and the earth when they were created, in the day that the LORD God made them. "
                "God made them."},
      {1002005, "Now no shrub of the field had yet appeared on the earth, nor had any plant of the field sprouted; for the LORD "
                "God had not yet sent rain upon the earth, and there was no man to cultivate the ground."},
      {1002007, "Then the LORD God formed man from the dust of the ground and breathed the breath of life into his nostrils, and "
                "the man became a living being."},
      {1015002, "But Abram replied, \u201cO Lord GOD, what can You give me, since I remain childless, and the heir of my house "
                "is Eliezer of Damascus?\u201d"},
      {1015008, "But Abram replied, \u201cLord GOD, how can I know that I will possess it?\u201d"},
      {9025026, "Now, my lord, as surely as the LORD lives and you yourself live, since the LORD has held you back from coming "
                "to bloodshed and avenging yourself with your own hand. May your enemies and those who seek harm for my lord be "
                "like Nabal."},
      {9026009, "But David said to Abishai, \u201cDo not destroy him, for who can extend a hand against the LORD\u02bcs anointed "
                "and be guiltless?\u201d"},
      {9026023, "May the LORD repay every man for his righteousness and faithfulness. For the LORD delivered you into my hand "
                "today, but I would not extend my hand against the LORD\u02bcs anointed."},
      {10005024, "As soon as you hear the sound of marching in the tops of the balsam trees, move quickly, because this will mean "
                 "that the LORD has gone out before you to strike the camp of the Philistines.\u201d"},
  };
  // Whole verses are compared, so the words around the name are held as well: "Lord GOD" in
  // 1015002 keeps its first word in mixed case, and "my lord" in 9025026 stays in small letters.
  for (const auto& [id, want] : divine_name) EXPECT_EQ(text("SELECT text FROM verses WHERE id = " + std::to_string(id)), want);
  // Integer division by 1000000 leaves the book number, here Genesis. instr is case-sensitive, so
  // "LORD God" and "Lord GOD" do not count, and a match means a styled name that was left in mixed
  // case.
  EXPECT_EQ(integer("SELECT COUNT(*) FROM verses WHERE id / 1000000 = 1 AND instr(text, 'Lord God') > 0"), 0);
  // The capitals apply in footnotes too. A change between plain and italic starts a new run, and
  // plain runs carry no "i" key.
  EXPECT_EQ(text("SELECT runs FROM footnotes WHERE verse_id = 1002004"),
            R"([{"t":"LORD","i":1},{"t":" or "},{"t":"GOD","i":1},{"t":", with capital letters, represents the proper name )"
            R"(of the God of Israel and the one true God, transliterated from the Hebrew as "},{"t":"YHWH","i":1},)"
            R"({"t":"; here and throughout the Scriptures."}])");
  EXPECT_EQ(integer("SELECT COUNT(*) FROM outline_entries WHERE book_id = 1 AND title = 'The LORD Provides the Sacrifice'"), 1);
  // A verse over poetry lines: one segment per line, joined by single spaces.
  EXPECT_EQ(integer("SELECT COUNT(*) FROM segments WHERE verse_id = 19001001 AND marker = 0"), 4);
  // The numeral is a segment of its own, which is why the count of four above asks for marker = 0.
  // This one also has to be the verse's anchor.
  EXPECT_EQ(integer("SELECT COUNT(*) FROM segments WHERE verse_id = 19001001 AND marker = 1 AND anchor = 1"), 1);
  // The text segment at verse_offset 0 is the verse's first line, so this reads the indent of that
  // line alone.
  EXPECT_EQ(integer("SELECT poetry_level FROM blocks b JOIN segments s ON s.block_id = b.id "
                    "WHERE s.verse_id = 19001001 AND s.verse_offset = 0 AND s.marker = 0"),
            1);
  EXPECT_EQ(integer("SELECT COUNT(*) FROM blocks b JOIN segments s ON s.block_id = b.id "
                    "WHERE b.refrain = 1 AND s.text = 'Selah' AND s.verse_id = 19003002"),
            1);
  // The inscription is expected in two places, both set as declarative blocks.
  EXPECT_EQ(integer("SELECT COUNT(*) FROM blocks b JOIN segments s ON s.block_id = b.id "
                    "WHERE b.declarative = 1 AND s.text = 'HOLY TO THE LORD.'"),
            2);
}

TEST_F(ContentDb, ApparatusResolvedToVerses) {
  // Takes the first reference of the first heading in Genesis 1 that has one. The label keeps its
  // printed en dash, while the ids give the resolved range. The literal is split before the 5
  // because a hex escape takes in every hex digit that follows it.
  EXPECT_EQ(text("SELECT label || ' ' || start_verse_id || '-' || end_verse_id FROM heading_refs h JOIN blocks b ON "
                 "b.id = h.block_id WHERE b.chapter_id = 1001 ORDER BY b.ord, h.ord LIMIT 1"),
            "John 1:1\xE2\x80\x93" "5 43001001-43001005");
  // A range of chapters runs from the first verse of the first chapter to the last verse of the
  // last, here 41:13. The % in the pattern stands for the dash.
  EXPECT_EQ(text("SELECT label || ' ' || start_verse_id || '-' || end_verse_id FROM heading_refs WHERE label LIKE 'Psalms 1%41'"),
            "Psalms 1\xE2\x80\x94" "41 19001001-19041013");
  // A range of books resolves the same way, from Joshua 1:1 to the last verse of Malachi, 4:6.
  EXPECT_EQ(text("SELECT start_verse_id || '-' || end_verse_id FROM heading_refs WHERE label = 'Joshua\xE2\x80\x93Malachi'"),
            "6001001-39004006");
  // The reference run carries the verse id found for its words; the plain run before it has no
  // "ref" key.
  EXPECT_EQ(text("SELECT runs FROM footnotes WHERE chapter_id = 1001 AND ord = 0"),
            R"([{"t":"Cited in "},{"t":"2 Corinthians 4:6","ref":[47004006]}])");
  // Three notes on one verse, late in the chapter's alphabet, because letters run on through a
  // chapter and do not begin again at a verse.
  EXPECT_EQ(text("SELECT group_concat(letter, '') FROM footnotes WHERE verse_id = 26040049"), "wxy");
  // Outlines from the headings: the psalm books at level 1, the psalm headings beneath.
  EXPECT_EQ(text("SELECT marker || ' ' || title || ' ' || range_text FROM outline_entries WHERE book_id = 19 AND ord = 0"),
            "1. BOOK I 1\xE2\x80\x93" "41");
  // The inner join drops a level 2 entry that has no parent or whose parent is at another level.
  // Equal counts therefore mean that all level 2 entries in Psalms hang under a level 1 entry.
  EXPECT_EQ(integer("SELECT COUNT(*) FROM outline_entries o JOIN outline_entries p ON p.id = o.parent_id "
                    "WHERE o.book_id = 19 AND o.level = 2 AND p.level = 1"),
            integer("SELECT COUNT(*) FROM outline_entries WHERE book_id = 19 AND level = 2"));
  // The end of a range leaves out the chapter when it is the same as the start's, so 1:3 to 1:5
  // prints as 1:3–5 while both ids stay complete.
  EXPECT_EQ(text("SELECT range_text || ' ' || start_verse_id || '-' || end_verse_id FROM outline_entries "
                 "WHERE book_id = 1 AND title = 'The First Day'"),
            "1:3\xE2\x80\x93" "5 1001003-1001005");
}

TEST_F(ContentDb, WordsOfChristCoverQuotedWordsOnly) {
  // “How many loaves do you have?” Jesus asked. “Seven,” they replied, “and a few small fish.”
  EXPECT_EQ(text("SELECT group_concat(substr(s.text, w.start_off + 1, w.end_off - w.start_off), '|') FROM segment_wj w "
                 "JOIN segments s ON s.id = w.segment_id WHERE s.verse_id = 40015034"),
            "How many loaves do you have?");
  // A verse can hold several spans, so distinct verses are counted. The number is a lower bound,
  // so marking more verses does not fail the test, but losing many does.
  EXPECT_GE(integer("SELECT COUNT(DISTINCT s.verse_id) FROM segment_wj w JOIN segments s ON s.id = w.segment_id"), 2040);
  // Ids below 40000000 belong to books 1 to 39, the Old Testament, where no span may appear.
  EXPECT_EQ(integer("SELECT COUNT(*) FROM segment_wj w JOIN segments s ON s.id = w.segment_id WHERE s.verse_id < 40000000"), 0);
}

TEST_F(ContentDb, WordsOfChristWhereTheTwoTextsQuoteDifferently) {
  struct Case {
    VerseId verse;
    const char* marked;  // the spans, "|" between
  };
  const Case cases[] = {
      // Split by "He asked." here, one quotation in the WEB; Peter's "Yes," before it is not marked.
      {40017025, "What do you think, Simon?|From whom do the kings of the earth collect customs and taxes: from their own "
                 "sons, or from others?"},
      // Peter's answer, in two quotations here, between the Lord's question and his charge.
      {43021015, "Simon son of John, do you love Me more than these?|Feed My lambs."},
      // One quotation here; in the WEB the Pharisees' question ends in this verse too.
      {41012015, "Why are you testing Me? Bring Me a denarius to inspect."},
      // Another speaker quoting the Lord: his words, not the speaker's.
      {43005011, "Pick up your mat and walk."},
      {44020035, "It is more blessed to give than to receive."},
      {44022010, "Get up and go into Damascus,|There you will be told all that you have been appointed to do."},
  };
  // The inner query puts the spans in order by segment and then by ord before they are joined with
  // "|", so a quotation in two parts reads in the order of the verse.
  for (const Case& c : cases)
    EXPECT_EQ(text("SELECT group_concat(t, '|') FROM (SELECT substr(s.text, w.start_off + 1, w.end_off - w.start_off) AS t "
                   "FROM segment_wj w JOIN segments s ON s.id = w.segment_id WHERE s.verse_id = " +
                   std::to_string(c.verse) + " ORDER BY s.id, w.ord)"),
              c.marked)
        << c.verse;
  // Reported speech here ("How can You say that the Son of Man must be lifted up?") stays unmarked.
  EXPECT_EQ(integer("SELECT COUNT(*) FROM segment_wj w JOIN segments s ON s.id = w.segment_id WHERE s.verse_id = 43012034"), 0);
}

TEST_F(ContentDb, TopicalIndex) {
  // A topic without a parent is a headword; the topics beneath it are left out of this count.
  EXPECT_EQ(integer("SELECT COUNT(*) FROM topics WHERE parent_id IS NULL"), 5322);
  // The % avoids an apostrophe inside the quoted SQL string. The expected value then shows which
  // apostrophe is stored.
  EXPECT_EQ(text("SELECT path FROM topics WHERE parent_id IS NULL AND name LIKE 'Lord%s Supper'"), "Lord's Supper");
  // ref_text keeps the citation line as printed, as one string for the whole entry. The next query
  // reads the same entry's targets, one for each linked part.
  EXPECT_EQ(text("SELECT e.ref_text FROM topics t JOIN topic_entries e ON e.topic_id = t.id "
                 "WHERE t.path = 'Aaron \xE2\x80\xBA Lineage of'"),
            "Ex 6:16-20; Jos 21:4, 10; 1Ch 6:2, 3; 23:13");
  // A short label takes what it lacks from the citation before it: "10" after Jos 21:4 is 6021010,
  // and "23:13" after 1Ch 6:2, 3 is 13023013. The labels themselves stay short.
  EXPECT_EQ(text("SELECT group_concat(tt.label || '=' || tt.start_verse_id || '-' || tt.end_verse_id, ' ') FROM topics t "
                 "JOIN topic_entries e ON e.topic_id = t.id JOIN topic_targets tt ON tt.entry_id = e.id "
                 "WHERE t.path = 'Aaron \xE2\x80\xBA Lineage of'"),
            "Ex 6:16-20=2006016-2006020 Jos 21:4=6021004-6021004 10=6021010-6021010 1Ch 6:2=13006002-13006002 "
            "3=13006003-13006003 23:13=13023013-13023013");
  // "By Titus 2 Co 8:16": the "2" of "2 Co" went to "Titus"; chapters past Colossians' last are 2 Corinthians.
  EXPECT_EQ(text("SELECT group_concat(tt.label || '=' || tt.start_verse_id, ' ') FROM topics t JOIN topic_entries e ON "
                 "e.topic_id = t.id JOIN topic_targets tt ON tt.entry_id = e.id WHERE t.path = 'Corinth \xE2\x80\xBA Visited \xE2\x80\xBA By'"),
            "Titus 2=56002001 Co 8:16=47008016 17=47008017 12:18=47012018");
  // Dividing by 1000 and taking the remainder by 1000 leaves the chapter: 51008016 gives 51008 and
  // then 8. Colossians, book 51, has four chapters, so a higher one means a citation linked to the
  // wrong book.
  EXPECT_EQ(integer("SELECT COUNT(*) FROM topic_targets WHERE start_verse_id / 1000000 = 51 AND start_verse_id / 1000 % 1000 > 4"), 0);
  // An empty full-text table answers a query without an error, so both tables are asked for words
  // that must be found many times or in more than one topic.
  EXPECT_GT(integer("SELECT COUNT(*) FROM topics_fts WHERE topics_fts MATCH 'aaron'"), 1);
  EXPECT_GT(integer("SELECT COUNT(*) FROM verses_fts WHERE verses_fts MATCH 'LORD'"), 5000);
}

}  // namespace
}  // namespace ostrane::content_build
