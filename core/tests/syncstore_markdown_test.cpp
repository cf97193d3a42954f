// The Markdown export: its pieces and a whole file.
#include <gtest/gtest.h>

#include "sync/markdown.hpp"
#include "syncstore_fixture.hpp"

using namespace syncstore_test;
namespace md = ostrane::sync::markdown;

// A backslash goes in only where the first visible character could open a Markdown block, after at
// most three spaces. In an ordered-list number it goes before the delimiter. CommonMark allows
// nine digits there, so 123456789) is escaped and 1234567890. is not; 2024 and 1 one have no
// delimiter and stay too.
TEST(MarkdownPieces, EscapeBlockStart) {
  struct Case {
    const char* in;
    const char* out;
  };
  const Case cases[] = {
      {"# title", "\\# title"},
      {"  - item", "  \\- item"},
      {"\t> quote", "\t> quote"},  // a tab counts 4 columns: left as it is
      {"   [x]", "   \\[x]"},
      {"    # code", "    # code"},
      {"1. first", "1\\. first"},
      {"12. twelve", "12\\. twelve"},
      {"123456789) nine", "123456789\\) nine"},
      {"1234567890. ten", "1234567890. ten"},
      {"1 one", "1 one"},
      {"2024", "2024"},
      {"   ", "   "},
      {"", ""},
      {"plain", "plain"},
  };
  for (const Case& c : cases) EXPECT_EQ(md::escape_block_start(c.in), c.out) << c.in;
  // What follows the marker plays no part: #x is no heading in CommonMark, yet it is escaped.
  for (const char ch : std::string("#*+-<=>[_`|~")) EXPECT_EQ(md::escape_block_start(std::string(1, ch) + "x"), std::string("\\") + ch + "x");
}

// note_markdown escapes line by line, drops blank lines at both ends and keeps those between
// paragraphs. one_line turns a run of blanks, here including CR, LF and the no-break space, into
// one space and trims the ends, so a text of blanks becomes empty.
TEST(MarkdownPieces, NoteTextAndOneLine) {
  EXPECT_EQ(md::note_markdown("# heading\n1. item\n    indented\n\n"), "\\# heading\n1\\. item\n    indented");
  EXPECT_EQ(md::note_markdown("\n\nmiddle\n\nparagraph\n"), "middle\n\nparagraph");
  EXPECT_EQ(md::note_markdown("\n\n"), "");
  EXPECT_EQ(md::one_line("  a \r\n\n b\u00a0\rc  "), "a b c");
  EXPECT_EQ(md::one_line(" \n \n "), "");
}

// An id is book * 1,000,000 + chapter * 1,000 + verse, so 43003016 is book 43, chapter 3, verse
// 16. A zero verse names the chapter, and zero for both names the book. A verse without a chapter,
// 43000016, has no heading.
TEST(MarkdownPieces, Headings) {
  EXPECT_EQ(md::heading(43003016), "John 3:16");
  EXPECT_EQ(md::heading(43003000), "John 3");
  EXPECT_EQ(md::heading(19000000), "Psalms");
  EXPECT_EQ(md::heading(19023000), "Psalm 23");
  EXPECT_EQ(md::heading(43022000), std::nullopt);  // John has 21 chapters
  EXPECT_EQ(md::heading(67000000), std::nullopt);
  EXPECT_EQ(md::heading(43000016), std::nullopt);
  EXPECT_EQ(md::heading(43003099), std::nullopt);
  EXPECT_EQ(md::heading(-1), std::nullopt);
}

namespace {

// The export has to tell three kinds of verse apart: with text, held but empty (19023001), and
// never set, as 1001001 is. The store is declared after dir and clock, so it is destroyed before
// them.
class Markdown : public ::testing::Test {
 protected:
  void SetUp() override {
    store = user::Store::open(dir.file("ostrane.sqlite"), "Ann\nat home", "cv9", clock.fn()).value();
    verses.set(43003016, "For God so loved the world");
    verses.set(43003017, "For God did not send\nhis Son");
    verses.set(19023001, "");
  }
  void rows(const std::string& sql) { exec(*store, sql); }
  // Uses EXPECT because gtest's ASSERT macros need a function returning void. After a failed
  // export the file is still read and last keeps its earlier value.
  std::string out(bool current_book = false) {
    auto r = store->export_markdown(dir.file("out.md"), current_book, verses);
    EXPECT_TRUE(r.ok()) << (r.ok() ? "" : r.error().message());
    if (r.ok()) last = *r;
    return store_test::read_file(dir.file("out.md"));
  }
  TempDir dir;
  TestClock clock;
  MapVerses verses;
  std::unique_ptr<user::Store> store;
  model::ExportResult last;
};

const char* kHead = "# Ostrane Bible — highlights, notes and bookmarks\n\n";

// start, end and deleted are SQL text, so one parameter can carry a number or NULL. The strings
// are pasted in unescaped and must hold no single quote.
std::string hl(const std::string& id, VerseId v, const std::string& color, const std::string& start,
               const std::string& end, int stale = 0, const std::string& deleted = "NULL") {
  return "INSERT INTO highlights (id, verse_id, quote, content_sha256, start_offset, end_offset, color, stale, "
         "created_at, updated_at, deleted_at, device_id, content_version) VALUES ('" + id + "', " +
         std::to_string(v) + ", 'q', 'd', " + start + ", " + end + ", '" + color + "', " + std::to_string(stale) +
         ", 1, 2, " + deleted + ", 'dev', 'cv');";
}
// body_blob is NULL whatever the kind, so an ink note made here has no drawing stored.
std::string nt(const std::string& id, VerseId v, const std::string& scope, const std::string& kind,
               const std::string& text, int created, int stale = 0) {
  return "INSERT INTO notes (id, verse_id, quote, content_sha256, start_offset, end_offset, body_kind, body_text, "
         "body_blob, body_mime, stale, created_at, updated_at, deleted_at, device_id, content_version, scope) VALUES "
         "('" + id + "', " + std::to_string(v) + ", '', '', NULL, NULL, '" + kind + "', '" + text + "', NULL, NULL, " +
         std::to_string(stale) + ", " + std::to_string(created) + ", 10, NULL, 'dev', 'cv', '" + scope + "');";
}
std::string bm(const std::string& id, VerseId v, const std::string& label, const std::string& deleted = "NULL") {
  return "INSERT INTO bookmarks (id, verse_id, label, created_at, updated_at, deleted_at, device_id, "
         "content_version) VALUES ('" + id + "', " + std::to_string(v) + ", '" + label + "', 1, 2, " + deleted +
         ", 'dev', 'cv');";
}

}  // namespace

TEST_F(Markdown, EmptyStore) {
  EXPECT_EQ(out(), std::string(kHead) +
                       "0 highlights, 0 notes and 0 bookmarks, exported from Ann at home. Scripture is quoted exactly "
                       "as the app holds it (content cv9).\n");
  // last.bytes stands on both sides here, so this line checks only the path and the counts; the
  // next one checks the byte count against the file.
  EXPECT_EQ(last, (model::ExportResult{dir.file("out.md"), 0, 0, 0, last.bytes}));
  EXPECT_EQ(last.bytes, store_test::read_file(dir.file("out.md")).size());
}

TEST_F(Markdown, GoldenFile) {
  // h1 covers offsets 4 to 10, end excluded, which cuts "God so" out of the verse. h3 ends at 99
  // in a verse of 26 characters, so it is listed without quoted words. The rows called gone carry
  // a deletion time and are neither counted nor written. The label of b1 is blank and falls back
  // to a plain "Bookmarked".
  rows(hl("h1", 43003016, "amber", "4", "10") + hl("h2", 43003016, "sky", "NULL", "NULL", 1) +
       hl("h3", 43003016, "rose", "20", "99") + hl("gone", 43003016, "rose", "NULL", "NULL", 0, "2") +
       bm("b1", 43003016, " \n ") + bm("b2", 43003017, "Sent\r\nnot to judge") + bm("b3", 1001001, "gone", "2") +
       nt("n1", 43003016, "verse", "text", "# Love\n1. first\n    as is\n\n", 1) +
       nt("n2", 43003000, "chapter", "text", "Chapter words", 1) + nt("n3", 43000000, "book", "ink", "", 1, 1) +
       nt("n4", 43003017, "verse", "text", "stale one", 1, 1) + nt("n5", 43030000, "chapter", "text", "no heading", 1) +
       bm("b4", 19023001, "") + bm("b5", 1001001, ""));
  // Sections follow the numeric id, not the order of insertion: John (43000000) comes before John
  // 3 (43003000) and John 3:16 (43003016), and Genesis leads though its bookmark was added last.
  const std::string expected =
      std::string(kHead) +
      "3 highlights, 5 notes and 4 bookmarks, exported from Ann at home. Scripture is quoted exactly as the app "
      "holds it (content cv9).\n"
      "\n## Genesis 1:1\n"
      "\n*The text of this verse is not in this edition.*\n"
      "\n- Bookmarked\n"
      "\n## Psalm 23:1\n"
      "\n*This edition leaves this verse's place empty.*\n"
      "\n- Bookmarked\n"
      "\n## John\n"
      "\n**Note** — handwritten, which this file cannot carry; Ostrane's annotations (.json) export does.\n\n"
      "*Flagged: the text this note was written on has changed since.*\n"
      "\n## John 3\n"
      "\n**Note**\n\nChapter words\n"
      "\n## John 3:16\n"
      "\n> For God so loved the world\n"
      "\n- Highlight: sky (flagged: the text it was made on has changed, so it may not mark the words it once did)\n"
      "- Highlight: amber, on “God so”\n"
      "- Highlight: rose\n"
      "- Bookmarked\n"
      "\n**Note**\n\n\\# Love\n1\\. first\n    as is\n"
      "\n## John 3:17\n"
      "\n> For God did not send\n> his Son\n"
      "\n- Bookmarked: Sent not to judge\n"
      "\n**Note**\n\nstale one\n\n*Flagged: the text this note was written on has changed since.*\n";
  EXPECT_EQ(out(), expected);
  EXPECT_EQ(last.highlights, 3u);
  EXPECT_EQ(last.notes, 5u);  // the note without a heading is counted but not written
  EXPECT_EQ(last.bookmarks, 4u);
  EXPECT_EQ(last.bytes, expected.size());
}

// The current book comes from the stored reading position. Without one the export fails and leaves
// no file behind.
TEST_F(Markdown, CurrentBookOnly) {
  auto none = store->export_markdown(dir.file("book.md"), true, verses);
  ASSERT_FALSE(none.ok());
  EXPECT_EQ(none.error().kind(), Error::Kind::NotFound);
  EXPECT_EQ(none.error().message(), "no such record: a reading place — open a chapter, then export its book");
  EXPECT_FALSE(std::filesystem::exists(dir.file("book.md")));

  // The position 19023001 lies in book 19, so the Shepherd bookmark is written and counted, and
  // the one in book 43 is left out of both.
  rows(bm("b1", 19023001, "Shepherd") + bm("b2", 43003016, "Love"));
  ASSERT_TRUE(store->set_position(model::SetPositionArgs{"reader", 19023001}).ok());
  const std::string text = out(true);
  EXPECT_TRUE(text.starts_with(std::string(kHead) + "Psalms, 0 highlights, 0 notes and 1 bookmarks, exported")) << text;
  EXPECT_NE(text.find("Bookmarked: Shepherd"), std::string::npos);
  EXPECT_EQ(text.find("Love"), std::string::npos);
}

TEST_F(Markdown, UnwritablePathIsAnIoError) {
  auto r = store->export_markdown(dir.file("missing/out.md"), false, verses);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().kind(), Error::Kind::Io);
}
