// Reading the sources: USFM, quotation units, the red-letter alignment, Nave's and references.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "checks.hpp"
#include "db/sqlite.hpp"
#include "naves.hpp"
#include "resolve.hpp"
#include "text_util.hpp"
#include "usfm.hpp"
#include "wj.hpp"
#include "write.hpp"

namespace ostrane::content_build {
namespace {

// Keeps the content of one read together with the faults reported during it, so a test can look at
// both.
struct Read {
  Content content;
  Problems problems;
};

// Starts from empty content at each call, so nothing carries over between fixtures. The file name
// is fixed because the problem texts quote it.
Read read_book(int book, const char* code, const std::string& usfm) {
  Read r;
  read_usfm_book(book, code, "fixture.usfm", usfm, r.content, r.problems);
  return r;
}

// Puts "#" before the text of a verse numeral's segment. In the expected lists below a numeral
// shows as "#" alone, since its own text is empty.
std::vector<std::string> segment_texts(const Block& b) {
  std::vector<std::string> out;
  for (const Segment& s : b.segments) out.push_back((s.marker ? "#" : "") + s.text);
  return out;
}

// One chapter with the cases that are easy to break: a superscription with a note before verse 1,
// poetry lines, a blank line, runs of spaces, a label over two markers, and a heading in the
// middle of a verse. The expected offsets and block positions below depend on this exact text.
constexpr const char* kObadiah = R"(\id OBA - fixture
\h Obadiah
\c 1
\s1 Heading One
\r (Psalms 1:1–2; John 3:16)
\d A superscription\f + \fr 1:0 \ft Or \fqa song\f*
\q1
\v 1 First line
\q2 second line.
\b
\q1 After   blank.
\qa א
\qa ALEPH
\p
\v 2 Text with \nd Lord\nd* and a note\f + \fr 1:2 \ft See \+xt John 3:16,\+xt* and more.\f* here.
\s2 Mid heading
\p continues verse two.
\v 3 Three
\pc DECLARED
\qr Selah
)";

TEST(Usfm, BlocksSegmentsAndVerseTexts) {
  Read r = read_book(31, "OBA", kObadiah);
  ASSERT_TRUE(r.problems.empty()) << r.problems.list.front();
  ASSERT_EQ(r.content.chapters.size(), 1u);
  const Chapter& ch = r.content.chapters[0];
  // A verse's text is its segments joined by single spaces, over all the blocks it runs through.
  // Headings and footnotes stay out of it, the label stays out too, and runs of spaces shrink to
  // one.
  EXPECT_EQ(r.content.verse_text.at(31001001), "A superscription First line second line. After blank.");
  EXPECT_EQ(r.content.verse_text.at(31001002), "Text with LORD and a note here. continues verse two.");
  EXPECT_EQ(r.content.verse_text.at(31001003), "Three DECLARED Selah");

  // The eleven blocks in source order; the indexes used below refer to this list. The blank line
  // marker makes no block of its own, the two label lines become one block, and verse 2 is cut in
  // two by the heading at index 7.
  std::vector<std::string> kinds;
  for (const Block& b : ch.blocks) kinds.push_back(b.kind);
  EXPECT_EQ(kinds, (std::vector<std::string>{"hdg", "p", "p", "p", "p", "label", "p", "hdg", "p", "p", "p"}));
  EXPECT_EQ(segment_texts(ch.blocks[0]), (std::vector<std::string>{"Heading One"}));
  // A heading's segment belongs to no verse, which keeps its words out of the verse text.
  EXPECT_FALSE(ch.blocks[0].segments[0].verse.has_value());
  // The superscription carries verse 1's numeral and the first part of its text.
  EXPECT_TRUE(ch.blocks[1].superscription);
  EXPECT_EQ(segment_texts(ch.blocks[1]), (std::vector<std::string>{"#", "A superscription"}));
  EXPECT_EQ(ch.blocks[2].poetry_level, 1);
  EXPECT_EQ(ch.blocks[3].poetry_level, 2);
  // An offset counts characters in the verse's text. "A superscription" has 16, and the joining
  // space takes one more, so the first poetry line starts at 17.
  EXPECT_EQ(ch.blocks[2].segments[0].verse_offset, 17u);
  EXPECT_EQ(segment_texts(ch.blocks[4]), (std::vector<std::string>{"After blank."}));
  EXPECT_EQ(segment_texts(ch.blocks[5]), (std::vector<std::string>{"\xD7\x90 ALEPH"}));
  EXPECT_EQ(segment_texts(ch.blocks[6]), (std::vector<std::string>{"#", "Text with LORD and a note here."}));
  // The continuation after the heading: "Text with LORD and a note here." has 31 characters, and
  // the joining space brings the offset to 32. The heading between the two parts adds nothing.
  EXPECT_EQ(ch.blocks[8].segments[0].verse_offset, 32u);
  EXPECT_TRUE(ch.blocks[9].declarative);
  EXPECT_TRUE(ch.blocks[10].refrain);
  // A refrain is flagged as such and gets no poetry level, unlike the numbered poetry lines.
  EXPECT_FALSE(ch.blocks[10].poetry_level.has_value());

  // The reference line loses its brackets and is divided at the semicolon. Its references are
  // attached to the heading block and make no block of their own.
  ASSERT_EQ(ch.blocks[0].refs.size(), 2u);
  EXPECT_EQ(ch.blocks[0].refs[0].label, "Psalms 1:1\xE2\x80\x93" "2");
  EXPECT_EQ(ch.blocks[0].refs[1].label, "John 3:16");

  ASSERT_EQ(ch.footnotes.size(), 2u);
  // The source numbers this note 1:0, but it stands in the superscription, which is part of verse
  // 1, so the note belongs to verse 1.
  EXPECT_EQ(ch.footnotes[0].verse, 31001001);
  EXPECT_EQ(ch.footnotes[0].letter, "a");
  // The note's own reference, 1:0, is not among the runs. The alternative wording becomes an
  // italic run.
  EXPECT_EQ(runs_json(ch.footnotes[0].runs), R"([{"t":"Or "},{"t":"song","i":1}])");
  EXPECT_EQ(ch.footnotes[1].verse, 31001002);
  EXPECT_EQ(ch.footnotes[1].letter, "b");
  // The comma stands inside the reference style in the source and is moved to the text after it,
  // so the label holds the reference alone. The empty list means that the run has no verse id
  // after this step.
  EXPECT_EQ(runs_json(ch.footnotes[1].runs), R"([{"t":"See "},{"t":"John 3:16","ref":[]},{"t":", and more."}])");
}

// Twenty-one verses with two notes each give 42 notes, more than one alphabet. Note 25, counted
// from 0, is the second on verse 13 and gets z; note 26 is the first on verse 14 and starts again
// at a. A new verse alone does not restart the letters.
TEST(Usfm, FootnoteLettersStartAgainAfterZ) {
  std::string usfm = "\\c 1\n\\p\n";
  for (int v = 1; v <= 21; ++v) usfm += "\\v " + std::to_string(v) + " w\\f + \\ft one\\f* x\\f + \\ft two\\f*\n";
  Read r = read_book(31, "OBA", usfm);
  ASSERT_TRUE(r.problems.empty()) << r.problems.list.front();
  const auto& notes = r.content.chapters[0].footnotes;
  ASSERT_EQ(notes.size(), 42u);
  EXPECT_EQ(notes[25].letter, "z");
  EXPECT_EQ(notes[26].letter, "a");
  EXPECT_EQ(notes[26].verse, 31001014);
}

TEST(Usfm, SourceFaultsAreNamedOrRepaired) {
  // A verse right after a heading's reference line, with no paragraph marker, opens a paragraph.
  Read repaired = read_book(31, "OBA", "\\c 1\n\\s1 H\n\\r (John 3:16)\n\\v 1 Text.\n");
  EXPECT_TRUE(repaired.problems.empty());
  EXPECT_EQ(repaired.content.chapters[0].blocks.size(), 2u);
  EXPECT_EQ(repaired.content.chapters[0].blocks[0].refs.size(), 1u);
  EXPECT_EQ(repaired.content.verse_text.at(31001001), "Text.");
  // A repair is recorded in notes and not in problems, so the read counts as good while the change
  // can still be reported.
  EXPECT_EQ(repaired.content.notes.size(), 1u);

  struct Case {
    const char* usfm;
    const char* problem;
  };
  // Each input has one fault. The cases for the divine name cover a style left open at the next
  // verse, at the end of the input and at the end of a footnote, a close without an open, and an
  // open inside an open. Without these checks the capitals could run on into words outside the
  // style.
  const Case cases[] = {
      {"\\c 1\n\\p\n\\v 1 a\n\\v 3 b\n", "verse 3 where verse 2 was expected"},
      {"\\c 1\n\\p Before any verse.\n\\v 1 a\n", "text before the first verse"},
      {"\\c 1\n\\p\n\\v 1 a \\zz b\n", "unknown marker \\zz"},
      {"\\c 2\n\\p\n\\v 1 a\n", "chapter 2 out of order"},
      {"\\c 1\n\\p\n\\v 1 the \\nd Lord\n\\v 2 b\n", "the divine name's style is not closed before \\v"},
      {"\\c 1\n\\p\n\\v 1 the \\nd Lord", "the divine name's style is not closed"},
      {"\\c 1\n\\p\n\\v 1 the Lord\\nd* b\n", "the divine name's style is closed but was not opened"},
      {"\\c 1\n\\p\n\\v 1 the \\nd \\nd Lord\\nd* b\n", "the divine name's style is opened inside itself"},
      {"\\c 1\n\\p\n\\v 1 a\\f + \\ft \\+nd Lord\\f* b\n", "the divine name's style is not closed in a footnote"},
  };
  for (const Case& c : cases) {
    Read r = read_book(31, "OBA", c.usfm);
    bool found = false;
    for (const std::string& p : r.problems.list) found = found || p.find(c.problem) != std::string::npos;
    EXPECT_TRUE(found) << c.usfm << " should report " << c.problem;
    // rfind with position 0 can match at the very start and nowhere else, so this asks whether the
    // message begins with the book's code. The next line asks for the file and a line number, so
    // that a fault can be found in the source.
    if (!r.problems.list.empty()) EXPECT_EQ(r.problems.list.front().rfind("OBA ", 0), 0u);
    if (!r.problems.list.empty()) EXPECT_NE(r.problems.list.front().find("(fixture.usfm line "), std::string::npos);
  }
}

// Both forms of the divine name in one chapter: the style's words in capitals, the words beside
// them, the other styles and the references as written.
constexpr const char* kDivineName = R"(\c 1
\s1 The \nd Lord\nd*ʼs Promise
\p
\v 1 Then the \nd Lord\nd* God said\f + \fr 1:1 \fq \+nd Lord\+nd*\ft or \fq \+nd God\+nd*\ft , with capitals, \fqa Adonai\ft , in \+fv 2\+fv*; see \+xt John 3:16\+xt*.\f* to the LORD,
\v 2 “O Lord \nd God\nd*, what will You give me?”
\v 3 The \nd Lord\nd*ʼs word.
)";

// Capitals go to the words inside the style and to nothing else: "O Lord" in verse 2 stays as
// written while the styled "God" after it becomes GOD, and the ʼs after a styled name stays small.
TEST(Usfm, TheDivineNameIsSetInCapitals) {
  Read r = read_book(31, "OBA", kDivineName);
  ASSERT_TRUE(r.problems.empty()) << r.problems.list.front();
  const Chapter& ch = r.content.chapters[0];
  EXPECT_EQ(segment_texts(ch.blocks[0]), (std::vector<std::string>{"The LORDʼs Promise"}));
  EXPECT_EQ(r.content.verse_text.at(31001001), "Then the LORD God said to the LORD,");
  EXPECT_EQ(r.content.verse_text.at(31001002), "“O Lord GOD, what will You give me?”");
  EXPECT_EQ(r.content.verse_text.at(31001003), "The LORDʼs word.");
  ASSERT_EQ(ch.footnotes.size(), 1u);
  // The nested style changes the letters but not the run it stands in, so the quoted names stay
  // italic. The nested verse number joins the plain text around it, and the full stop after the
  // reference gets a run of its own.
  EXPECT_EQ(runs_json(ch.footnotes[0].runs),
            R"([{"t":"LORD","i":1},{"t":" or "},{"t":"GOD","i":1},{"t":", with capitals, "},{"t":"Adonai","i":1},)"
            R"({"t":", in 2; see "},{"t":"John 3:16","ref":[]},{"t":"."}])");
  // The source has no space between the quoted name and "or"; the note gets one back, and the
  // report says so.
  ASSERT_EQ(r.content.notes.size(), 1u);
  EXPECT_NE(r.content.notes[0].find("no space between \"LORD\" and \"or \""), std::string::npos) << r.content.notes[0];
  // Every run, the heading's and the note's included; the capitals a verse must hold, counting
  // the word already written in capitals.
  EXPECT_EQ(r.content.divine_name_runs, (std::map<int, int>{{31, 6}}));
  using Words = std::map<std::string, int>;
  // Verse 1 needs LORD twice: once from the style and once from the word already in capitals near
  // its end. The footnote's LORD and GOD are not counted, or GOD would be listed for verse 1 as
  // well; the same goes for the heading.
  EXPECT_EQ(r.content.divine_name_words, (std::map<VerseId, Words>{{31001001, Words{{"LORD", 2}}},
                                                                   {31001002, Words{{"GOD", 1}}},
                                                                   {31001003, Words{{"LORD", 1}}}}));
}

// Reads the fixture once and then, for each case, stores its verses in a new database with one of
// them replaced. The check therefore compares a known text with the counts taken from the source.
TEST(DivineName, TheCheckHoldsTheBuiltVersesToTheSource) {
  Read r = read_book(31, "OBA", kDivineName);
  ASSERT_TRUE(r.problems.empty()) << r.problems.list.front();
  struct Case {
    VerseId verse;
    const char* text;  // what the built database holds
    std::vector<std::string> problems;
  };
  // A name left in mixed case is reported twice, once for the phrase and once for the count: with
  // one of two names changed, LORD stands 1 time where 2 are needed. The third case has one name
  // too many, so the count must match exactly and is not a minimum.
  const Case cases[] = {
      {31001001, "Then the LORD God said to the LORD,", {}},
      {31001001, "Then the Lord God said to the LORD,",
       {"verse 31001001: reads \"Lord God\" where the source sets the divine name",
        "verse 31001001: \"LORD\" stands 1 times, the source sets it 2 times"}},
      {31001001, "Then the LORD God said to the LORD, the LORD,", {"verse 31001001: \"LORD\" stands 3 times, the source sets it 2 times"}},
      {31001002, "“O Lord GOD, what will You give me?”", {}},
      {31001002, "“O Lord God, what will You give me?”",
       {"verse 31001002: reads \"Lord God\" where the source sets the divine name",
        "verse 31001002: \"GOD\" stands 0 times, the source sets it 1 times"}},
  };
  for (const Case& c : cases) {
    // A database in memory for each case, so no rows are left from the case before. The table has
    // just the two columns the check needs here.
    auto conn = db::Connection::open(":memory:", SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    ASSERT_TRUE(conn);
    ASSERT_TRUE(conn->exec("CREATE TABLE verses (id INTEGER PRIMARY KEY, text TEXT NOT NULL)"));
    for (const auto& [id, text] : r.content.verse_text) {
      auto st = conn->prepare("INSERT INTO verses VALUES (?1, ?2)");
      // The && chain stops at the first step that fails, so nothing is bound to a statement that
      // was not prepared. The verse under test gets the case's text and the others keep what was
      // read, so they should add no problems.
      ASSERT_TRUE(st && st->bind_int(1, id) && st->bind_text(2, id == c.verse ? std::string(c.text) : text) && st->step());
    }
    Problems problems;
    ASSERT_TRUE(check_divine_name(*conn, r.content.divine_name_words, problems));
    // The whole list is compared, so an extra problem or a different order also fails.
    EXPECT_EQ(problems.list, c.problems) << c.text;
  }
}

// A unit's start and end count code points with the end left out, which is why the text is cut as
// a u32string. In UTF-8 the opening mark takes three bytes, and the same offsets would cut in the
// wrong place.
std::vector<std::string> unit_texts(const std::u32string& t, const std::vector<QuoteUnit>& units) {
  std::vector<std::string> out;
  for (const QuoteUnit& u : units) out.push_back(to_utf8(t.substr(u.start, u.end - u.start)));
  return out;
}

TEST(Quotations, TopLevelUnits) {
  struct Case {
    const char* text;
    // Whether a quotation from an earlier verse is still open when this one begins.
    bool open_before;
    // False for a text in which ’ is the apostrophe, so that it is not taken for a closing mark.
    bool singles;
    // Offsets in the verse at which a new paragraph begins.
    std::vector<std::size_t> paragraphs;
    std::vector<std::string> units;
    // Whether the quotation is still open at the end, to be carried on to the next verse.
    bool open_after;
  };
  // The units leave out their outer marks. A closing mark with nothing open, as in the third case,
  // makes the text before it a unit from the start of the verse. A quotation without a closing
  // mark runs to the end of the verse and leaves the state open.
  const Case cases[] = {
      {"He said, \xE2\x80\x9CGo.\xE2\x80\x9D Then \xE2\x80\x9CStay.\xE2\x80\x9D", false, true, {}, {"Go.", "Stay."}, false},
      {"and then go.\xE2\x80\x9D He left.", true, true, {}, {"and then go."}, false},
      {"rest of it.\xE2\x80\x9D Then he left.", false, true, {}, {"rest of it."}, false},
      {"He said, \xE2\x80\x9CGo on", false, true, {}, {"Go on"}, true},
      {"all of this", true, true, {}, {"all of this"}, true},
      // Single marks nest, and double marks nest again inside them.
      {"\xE2\x80\x9CHe said, \xE2\x80\x98" "Come, \xE2\x80\x9C" "Father\xE2\x80\x9D now.\xE2\x80\x99 Yes.\xE2\x80\x9D", false, true, {},
       {"He said, \xE2\x80\x98" "Come, \xE2\x80\x9C" "Father\xE2\x80\x9D now.\xE2\x80\x99 Yes."}, false},
      // Where ’ is the apostrophe, single marks are ignored.
      {"\xE2\x80\x9CGod\xE2\x80\x99s word.\xE2\x80\x9D", false, false, {}, {"God\xE2\x80\x99s word."}, false},
      // A quotation running on into a new paragraph reopens there.
      {"\xE2\x80\x9CNew \xE2\x80\x98para.\xE2\x80\x99 Done.\xE2\x80\x9D", true, true, {0},
       {"New \xE2\x80\x98para.\xE2\x80\x99 Done."}, false},
  };
  for (const Case& c : cases) {
    std::u32string t = to_u32(c.text);
    QuoteState state;
    state.open = c.open_before;
    // Starts the last case two levels deep, with a single mark still open inside the quotation.
    // Without the paragraph at offset 0, the double mark there could be taken as a third level;
    // with it, the mark reopens the outer quotation and the unit starts after it.
    if (c.open_before && !c.paragraphs.empty()) state.inner = U"\u2018";
    // quote_units also updates state, which is how an open quotation passes from verse to verse.
    // The value checked below is the one it leaves behind.
    auto units = quote_units(t, state, c.singles, c.paragraphs);
    EXPECT_EQ(unit_texts(t, units), c.units) << c.text;
    EXPECT_EQ(state.open, c.open_after) << c.text;
  }
}

TEST(Quotations, InterruptedSentencesGroup) {
  std::u32string t = to_u32("\xE2\x80\x9CSeven,\xE2\x80\x9D they replied, \xE2\x80\x9C" "and a few.\xE2\x80\x9D \xE2\x80\x9CNo one,\xE2\x80\x9D she said. \xE2\x80\x9CThen go.\xE2\x80\x9D");
  QuoteState state;
  auto units = quote_units(t, state, true);
  ASSERT_EQ(units.size(), 4u);
  // One group number for each unit. The words between the first two units end in a comma, so the
  // sentence goes on and both are in group 0. The words between the last two, "she said.", end a
  // sentence, so they get groups 1 and 2 although "No one," ends in a comma.
  EXPECT_EQ(sentence_groups(t, units), (std::vector<std::size_t>{0, 0, 1, 2}));
}

// A unit also lists the single-marked quotations directly inside it. A double quotation nested
// once more, as around b in the second case, stays part of the text of its parent and gets no
// entry.
TEST(Quotations, NestedQuotationsBelongToTheirUnits) {
  struct Case {
    const char* text;
    const char* open_inner_before;  // "" when no quotation is open before the verse
    std::vector<std::vector<std::string>> inner;  // per unit
  };
  const Case cases[] = {
      {"He said, \xE2\x80\x9CHe told me, \xE2\x80\x98Walk.\xE2\x80\x99\xE2\x80\x9D Then \xE2\x80\x9CGo.\xE2\x80\x9D", nullptr, {{"Walk."}, {}}},
      // Two nested quotations, one with a double quotation nested again inside it.
      {"\xE2\x80\x9C\xE2\x80\x98" "A \xE2\x80\x9C" "b\xE2\x80\x9D c,\xE2\x80\x99 and \xE2\x80\x98" "D.\xE2\x80\x99\xE2\x80\x9D", nullptr,
       {{"A \xE2\x80\x9C" "b\xE2\x80\x9D c,", "D."}}},
      // Inside a speech open since an earlier verse, and inside a nested quotation open since one.
      {"I heard, \xE2\x80\x98Rise.\xE2\x80\x99", "", {{"Rise."}}},
      {"and live.\xE2\x80\x99 So I went.", "\xE2\x80\x98", {{"and live."}}},
  };
  for (const Case& c : cases) {
    std::u32string t = to_u32(c.text);
    QuoteState state;
    // A null pointer leaves the state closed. Any other value means that a speech is open from an
    // earlier verse, and its characters are the marks still open inside that speech.
    if (c.open_inner_before) {
      state.open = true;
      state.inner = to_u32(c.open_inner_before);
    }
    auto units = quote_units(t, state, true);
    // The loop below uses the same index for both lists, so their sizes must agree before it runs.
    ASSERT_EQ(units.size(), c.inner.size()) << c.text;
    // The nested offsets count from the start of the verse, not from the start of their unit, so
    // they are cut from t as well.
    for (std::size_t i = 0; i < units.size(); ++i) EXPECT_EQ(unit_texts(t, units[i].inner), c.inner[i]) << c.text;
  }
}

// One verse of this text against one of the WEB's: the words marked, or the doubt.
struct Pairing {
  // Describes the case and is printed when it fails.
  const char* name;
  const char* bsb;
  const char* web;  // the WEB's markup
  // The words expected to be marked, as they read in this text and not in the WEB.
  std::vector<std::string> marked;
  // True when the alignment must give a reason for not deciding.
  bool doubt;
};

// Quotations of the two texts are paired by the words they share, since the texts divide and order
// speech differently. In the cases with a doubt nothing is marked, not even in part: a verse that
// cannot be decided is left unmarked with a reason.
TEST(WordsOfChrist, QuotationsPairByTheirWords) {
  // In the first case "Yes," pairs with the other speaker's "Yes." and stays unmarked, while both
  // later quotations pair with the one long WEB quotation. In the second, the WEB's first words
  // close a speech from an earlier verse, which must not count against the Lord's words that
  // follow.
  const Pairing cases[] = {
      {"a speech split in two here, one in the WEB",
       "\xE2\x80\x9CYes,\xE2\x80\x9D he said. \xE2\x80\x9CWhat do you think, Simon?\xE2\x80\x9D He asked. "
       "\xE2\x80\x9C" "From whom do kings take taxes?\xE2\x80\x9D",
       "He said, \xE2\x80\x9CYes.\xE2\x80\x9D Jesus said, <q who=\"Jesus\">\xE2\x80\x9CWhat do you think, Simon? From whom do the "
       "kings of the earth receive toll?\xE2\x80\x9D</q>",
       {"What do you think, Simon?", "From whom do kings take taxes?"}, false},
      {"one quotation here, two in the WEB",
       "But Jesus said, \xE2\x80\x9CWhy are you testing Me? Bring Me a denarius.\xE2\x80\x9D",
       "Shall we give?\xE2\x80\x9D He said, <q who=\"Jesus\">\xE2\x80\x9CWhy do you test me? Bring me a denarius.\xE2\x80\x9D</q>",
       {"Why are you testing Me? Bring Me a denarius."}, false},
      {"a speaker quoting the Lord: the nested quotation alone",
       "He answered, \xE2\x80\x9CThe man who made me well told me, \xE2\x80\x98Pick up your mat and walk.\xE2\x80\x99\xE2\x80\x9D",
       "He answered, \xE2\x80\x9CHe who made me well said to me, <q who=\"Jesus\">\xE2\x80\x98Take up your mat and walk.\xE2\x80\x99</q> \xE2\x80\x9D",
       {"Pick up your mat and walk."}, false},
      {"reported speech here: nothing to mark",
       "\xE2\x80\x9CWho told you to pick it up and walk?\xE2\x80\x9D they asked.",
       "They asked, \xE2\x80\x9CWho is the man who said to you, <q who=\"Jesus\">\xE2\x80\x98Take up your mat and walk\xE2\x80\x99</q>?\xE2\x80\x9D",
       {}, true},
      // "Come and see" shares as many words with the Lord's call as with Philip's.
      {"two pairings equally good",
       "\xE2\x80\x9C" "Come and see,\xE2\x80\x9D they said.",
       "<q who=\"Jesus\">\xE2\x80\x9C" "Come, and see.\xE2\x80\x9D</q> Philip said, \xE2\x80\x9C" "Come and see!\xE2\x80\x9D",
       {}, true},
      {"pairings out of order",
       "\xE2\x80\x9C" "Follow Me,\xE2\x80\x9D He said. \xE2\x80\x9CMay I first bury my father?\xE2\x80\x9D he asked.",
       "He asked, \xE2\x80\x9CLet me first go and bury my father.\xE2\x80\x9D He said, <q who=\"Jesus\">\xE2\x80\x9C"
       "Follow me.\xE2\x80\x9D</q>",
       {}, true},
  };
  for (const Pairing& c : cases) {
    std::u32string t = to_u32(c.bsb);
    QuoteState state;
    auto units = quote_units(t, state, true);
    VerseAlignment a = align_by_words(t, units, read_web_markup(c.web));
    EXPECT_EQ(unit_texts(t, a.marks), c.marked) << c.name;
    // The doubt is a text, empty when the alignment is certain. It is printed here so that a wrong
    // result shows its reason.
    EXPECT_EQ(!a.doubt.empty(), c.doubt) << c.name << ": " << a.doubt;
  }
}

// Covers the whole path: markup to plain text with flags, then from both texts to spans stored in
// the segments.
TEST(WordsOfChrist, WebMarkupAndAlignment) {
  WebVerse web = read_web_markup(
      "<w lemma=\"x\">But</w> Jesus said, <q marker=\"\" who=\"Jesus\">\xE2\x80\x9C<w>Allow</w> it &amp; go.\xE2\x80\x9D</q>"
      "<note type=\"crossReference\"><reference>4:4</reference></note> Then");
  // Tags are dropped and their words kept, the entity becomes a plain &, and a note goes together
  // with its contents, so "4:4" is not in the text.
  EXPECT_EQ(to_utf8(web.text), "But Jesus said, \xE2\x80\x9C" "Allow it & go.\xE2\x80\x9D Then");
  // One flag for each code point of the text, so the two must stay the same length when tags,
  // entities and notes are removed.
  ASSERT_EQ(web.christ.size(), web.text.size());
  EXPECT_FALSE(web.christ[0]);
  // "But Jesus said, " takes offsets 0 to 15, so 16 is the opening quotation mark. It stands
  // inside the q element and is flagged with the words after it.
  EXPECT_TRUE(web.christ[16]);

  // Verse 1 divides the reply in two, verse 2 runs over a line break, verse 3 has no quotation,
  // and verse 4 has one that fits two speakers in the other text.
  Read r = read_book(40, "MAT",
                     "\\c 1\n\\p\n\\v 1 \xE2\x80\x9CHow many loaves do you have?\xE2\x80\x9D Jesus asked. \xE2\x80\x9CSeven,\xE2\x80\x9D "
                     "they replied, \xE2\x80\x9C" "and a few small fish.\xE2\x80\x9D\n"
                     "\\v 2 He said, \xE2\x80\x9C" "Blessed are\n\\q1 the poor.\xE2\x80\x9D\n"
                     "\\p\n\\v 3 Then they left.\n"
                     "\\v 4 \xE2\x80\x9C" "Come and see,\xE2\x80\x9D they said.\n");
  // Each entry starts with $$$ and its reference, followed by the verse's markup. Verse 99 does
  // not exist in the fixture and must be reported without stopping the entries after it.
  std::string imp =
      "$$$Matthew 1:1\nJesus said to them, <q who=\"Jesus\">\xE2\x80\x9CHow many loaves do you have?\xE2\x80\x9D</q> "
      "They said, \xE2\x80\x9CSeven, and a few small fish.\xE2\x80\x9D\n"
      "$$$Matthew 1:2\nHe said, <q who=\"Jesus\">\xE2\x80\x9C" "Blessed are the poor.\xE2\x80\x9D</q>\n"
      "$$$Matthew 1:3\n<q who=\"Jesus\">\xE2\x80\x9CGo.\xE2\x80\x9D</q>\n"
      "$$$Matthew 1:99\n<q who=\"Jesus\">x</q>\n"
      // As many words shared with the Lord's call as with Philip's: left to the report.
      "$$$Matthew 1:4\n<q who=\"Jesus\">\xE2\x80\x9C" "Come, and see.\xE2\x80\x9D</q> Philip said, \xE2\x80\x9C" "Come and see!\xE2\x80\x9D\n";
  WjReport report = apply_words_of_christ(imp, r.content, r.problems);
  // All five entries hold words of the Lord, and the numbers add up: two are marked, and three are
  // left over for lack of a quotation, of a verse, or of a clear pairing. The last entry comes
  // third among those, so the list follows the order of the entries.
  EXPECT_EQ(report.listed, 5u);
  EXPECT_EQ(report.marked, 2u);
  ASSERT_EQ(report.unmarked.size(), 3u);
  EXPECT_EQ(report.unmarked[2], "Matthew 1:4: quotation 1 of this text pairs as well with the Lord's words as with another's");
  // Collects the marked words of one verse in block and segment order. Span offsets count code
  // points within their segment, so the segment's text is converted before it is cut.
  auto spans_of = [&](VerseId v) {
    std::vector<std::string> out;
    for (const Block& b : r.content.chapters[0].blocks)
      for (const Segment& s : b.segments)
        if (s.verse == v)
          for (const WjSpan& w : s.wj) out.push_back(to_utf8(to_u32(s.text).substr(w.start, w.end - w.start)));
    return out;
  };
  EXPECT_EQ(spans_of(40001001), (std::vector<std::string>{"How many loaves do you have?"}));
  // Across a line break: one span in each segment, in the segment's own offsets.
  EXPECT_EQ(spans_of(40001002), (std::vector<std::string>{"Blessed are", "the poor."}));
  EXPECT_TRUE(spans_of(40001003).empty());
  EXPECT_TRUE(spans_of(40001004).empty());
}

TEST(Naves, HeadwordsAndCitations) {
  // Small words such as "of" and "the" stay in small letters except at the start, so "OF" alone
  // becomes "Of". A letter after a hyphen is a capital, but the S after an apostrophe is not.
  const std::pair<const char*, const char*> names[] = {
      {"AARON", "Aaron"}, {"LORD'S SUPPER", "Lord's Supper"}, {"BREAD OF LIFE", "Bread of Life"},
      {"ABED-NEGO", "Abed-Nego"}, {"OF", "Of"}, {"ANTI-CHRIST, THE", "Anti-Christ, the"}};
  for (const auto& [in, out] : names) EXPECT_EQ(title_case(in), out) << in;

  struct Osis {
    const char* ref;
    // Empty when the reference must be refused.
    std::optional<std::pair<VerseId, VerseId>> range;
  };
  // A chapter alone covers all its verses, so 1Chr.24 ends at verse 31. An end past the chapter's
  // last verse is pulled back, so Gen.50.40 becomes 50:26. A start that does not exist is refused,
  // as in Exod.3.29, and so are a book outside the canon and a range that runs backwards.
  const Osis refs[] = {
      {"Exod.6.16-Exod.6.20", std::make_pair(2006016, 2006020)},
      {"Josh.21.4", std::make_pair(6021004, 6021004)},
      {"1Chr.24", std::make_pair(13024001, 13024031)},
      {"Gen.50.20-Gen.50.40", std::make_pair(1050020, 1050026)},
      {"Exod.28-Exod.29", std::make_pair(2028001, 2029046)},
      {"Exod.3.29", std::nullopt},
      {"Col.8.16", std::nullopt},
      {"PrAzar.1.2", std::nullopt},
      {"Gen.2.1-Gen.1.1", std::nullopt},
  };
  for (const Osis& o : refs) {
    auto r = parse_osis_ref(o.ref);
    // Both must hold a value or both must be empty; after this, r holding a value means that
    // o.range can be read too.
    ASSERT_EQ(r.has_value(), o.range.has_value()) << o.ref;
    if (r) {
      EXPECT_EQ(r->start, o.range->first) << o.ref;
      EXPECT_EQ(r->end, o.range->second) << o.ref;
    }
  }

  std::vector<Topic> topics;
  Problems problems;
  // One headword with a numbered line, a nested list, a link to another headword and a line of
  // citations alone. It becomes four topics: the headword, the numbered line, and the two list
  // items beneath that line.
  NaveReport report = read_naves(
      "$$$ABEL\n<entryFree n=\"ABEL\"> <def> <lb/>1. Son of Adam. History of <ref osisRef=\"Gen.4.1-Gen.4.15\">Ge  4:1-15</ref>,"
      "<ref osisRef=\"Gen.4.25\">25</ref> <list> <item>Death of <ref osisRef=\"Matt.23.35\">Mt 23:35</ref>; "
      "<ref osisRef=\"Col.8.16\">Col 8:16</ref></item> <item>See <ref target=\"Nave:CAIN\">CAIN</ref>&amp;gt;</item> </list> "
      "<lb/>\xE2\x86\x92 <ref osisRef=\"1Sam.6.18\">1Sa 6:18</ref></def> </entryFree>\n",
      topics, problems);
  EXPECT_TRUE(problems.empty());
  // Counts Col 8:16, which names a chapter that does not exist. It loses its link but stays in the
  // printed text, as the third topic's ref_text shows.
  EXPECT_EQ(report.dropped_targets, 1u);
  ASSERT_EQ(topics.size(), 4u);
  EXPECT_EQ(topics[0].path, "Abel");
  // A path joins the names from the headword down. The words before the citations make the name,
  // so "History of" is part of it, with its number kept.
  EXPECT_EQ(topics[1].path, "Abel \xE2\x80\xBA 1. Son of Adam. History of");
  EXPECT_EQ(topics[1].depth, 1);
  ASSERT_EQ(topics[1].entries.size(), 1u);
  // The double space in the source shrinks to one, and the missing space after the comma is added.
  EXPECT_EQ(topics[1].entries[0].ref_text, "Ge 4:1-15, 25");
  ASSERT_EQ(topics[1].entries[0].targets.size(), 2u);
  EXPECT_EQ(topics[1].entries[0].targets[1].label, "25");
  // The target comes from the citation's osisRef, Gen.4.25, so the bare label "25" still leads to
  // a full id.
  EXPECT_EQ(topics[1].entries[0].targets[1].start, 1004025);
  EXPECT_EQ(topics[2].path, "Abel \xE2\x80\xBA 1. Son of Adam. History of \xE2\x80\xBA Death of");
  EXPECT_EQ(topics[2].depth, 2);
  EXPECT_EQ(topics[2].entries[0].ref_text, "Mt 23:35; Col 8:16");
  EXPECT_EQ(topics[2].entries[0].targets.size(), 1u);  // Colossians has no chapter 8
  // A link to another headword is no citation, so its words stay in the name, and the stray
  // escaped sign after it is removed.
  EXPECT_EQ(topics[3].name, "See CAIN");
  // A line of citations with no words of its own is an entry of the headword itself.
  ASSERT_EQ(topics[0].entries.size(), 1u);
  // The arrow before the citation is dropped and does not count as words of a topic.
  EXPECT_EQ(topics[0].entries[0].ref_text, "1Sa 6:18");
}

TEST(Naves, ColossiansPastItsLastChapterUnderCoIsSecondCorinthians) {
  struct Case {
    const char* osis;
    const char* book;
    const char* read;
  };
  // The second field is the book as printed. The reference changes only where "Co" is printed and
  // Colossians has no such chapter, and then at both ends of a range. Chapters 1 to 4 under "Co"
  // stay as they are, because both books have them.
  const Case cases[] = {
      {"Col.8.16", "Co", "2Cor.8.16"},
      {"Col.12.18", "Co", "2Cor.12.18"},
      {"Col.8.16-Col.8.23", "Co", "2Cor.8.16-2Cor.8.23"},
      {"Col.4.2", "Co", "Col.4.2"},     // a chapter Colossians has
      {"Col.8.16", "Col", "Col.8.16"},  // printed as Colossians: left unlinked
      {"1Cor.8.16", "1Co", "1Cor.8.16"},
      {"Exod.3.29", "Ex", "Exod.3.29"},
  };
  for (const Case& c : cases) EXPECT_EQ(osis_as_printed(c.osis, c.book), c.read) << c.osis << " under " << c.book;

  // "By Titus 2 Co 8:16, 17; 12:18" as the source has it: the numbers after "Co 8:16" are in it too.
  std::vector<Topic> topics;
  Problems problems;
  // "17" and "12:18" print no book, so they go by the last one printed, "Co", and become 2
  // Corinthians. In the second item the last one is "Col", so 9:9 stays with Colossians, has no
  // verse there and is dropped.
  NaveReport report = read_naves(
      "$$$CORINTH\n<entryFree n=\"CORINTH\"> <def> <list> <item>By <ref osisRef=\"Titus.2\">Titus 2</ref>"
      "<ref osisRef=\"Col.8.16\">Co 8:16</ref>,<ref osisRef=\"Col.8.17\">17</ref>; <ref osisRef=\"Col.12.18\">12:18</ref>"
      "</item> <item>Paul <ref osisRef=\"Col.1.1\">Col 1:1</ref>, <ref osisRef=\"Col.9.9\">9:9</ref></item> </list></def> "
      "</entryFree>\n",
      topics, problems);
  EXPECT_TRUE(problems.empty());
  EXPECT_EQ(report.dropped_targets, 1u);
  // An example names the headword and the reference as the source has it, so the place can be
  // looked up.
  EXPECT_EQ(report.dropped_examples, (std::vector<std::string>{"CORINTH: Col.9.9"}));
  ASSERT_EQ(topics.size(), 3u);
  ASSERT_EQ(topics[1].entries.size(), 1u);
  // The source has nothing between the first two citations, so a space is put in. The printed
  // words stay as they are, although "Co 8:16" now leads to another book.
  EXPECT_EQ(topics[1].entries[0].ref_text, "Titus 2 Co 8:16, 17; 12:18");
  std::vector<std::string> targets;
  for (const TopicTarget& t : topics[1].entries[0].targets)
    targets.push_back(t.label + "=" + std::to_string(t.start) + "-" + std::to_string(t.end));
  // Titus.2 is a whole chapter, so its target runs to verse 15; the others are single verses with
  // equal start and end.
  EXPECT_EQ(targets, (std::vector<std::string>{"Titus 2=56002001-56002015", "Co 8:16=47008016-47008016",
                                               "17=47008017-47008017", "12:18=47012018-47012018"}));
}

TEST(References, PrintedReferencesResolveWithTheEngineParser) {
  struct Case {
    const char* label;
    std::optional<std::pair<VerseId, VerseId>> range;
  };
  // A label must resolve as one range. Chapters, verses across chapters and whole books are
  // accepted, and a book's name may start in small letters. A range that runs backwards, an
  // unknown book and a list of two references give no value, not a part of one.
  const Case cases[] = {
      {"John 1:1\xE2\x80\x93" "5", std::make_pair(43001001, 43001005)},
      {"Psalms 1\xE2\x80\x94" "41", std::make_pair(19001001, 19041013)},
      {"1 Chronicles 15:29\xE2\x80\x94" "16:3", std::make_pair(13015029, 13016003)},
      {"1 kings 8:1\xE2\x80\x93" "11", std::make_pair(11008001, 11008011)},
      {"Joshua\xE2\x80\x93Malachi", std::make_pair(6001001, 39004006)},
      {"Malachi\xE2\x80\x93Joshua", std::nullopt},
      {"Jasher 79:27", std::nullopt},
      {"John 3:16; 4:1", std::nullopt},
  };
  for (const Case& c : cases) {
    auto r = resolve_printed(c.label);
    ASSERT_EQ(r.has_value(), c.range.has_value()) << c.label;
    if (r) {
      EXPECT_EQ(r->start, c.range->first) << c.label;
      EXPECT_EQ(r->end, c.range->second) << c.label;
    }
  }
  // A footnote's reference may be a list. Only the start is checked here, since a stored run keeps
  // a single verse id: the first verse named, 3:35, with 36 and 38 left out.
  auto first = resolve_footnote_ref("Luke 3:35, 36, and 38");
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(first->start, 42003035);
  auto pair = resolve_footnote_ref("Exodus 20:13 and 14");
  ASSERT_TRUE(pair.has_value());
  EXPECT_EQ(pair->start, 2020013);
  // Within one chapter the end is the verse alone. A range from the first verse of a chapter to
  // the last verse of another is printed as chapters: 19001001 to 19041013 gives 1–41.
  EXPECT_EQ(outline_range_text(1001003, 1001005), "1:3\xE2\x80\x93" "5");
  EXPECT_EQ(outline_range_text(19001001, 19041013), "1\xE2\x80\x93" "41");
}

TEST(Runs, StoredForm) {
  // The fields are the text, italic, reference and verse id, in that order. Keys that do not apply
  // are left out, quotation marks are escaped, and a reference without a verse keeps its "ref" key
  // with an empty list, which sets it apart from plain text.
  std::vector<content_build::Run> runs = {{"Or ", false, false, std::nullopt},
                           {"Hebrew \"x\"", true, false, std::nullopt},
                           {" See ", false, false, std::nullopt},
                           {"Genesis 1:1", false, true, 1001001},
                           {"Jasher 1:1", false, true, std::nullopt}};
  EXPECT_EQ(runs_json(runs),
            R"([{"t":"Or "},{"t":"Hebrew \"x\"","i":1},{"t":" See "},{"t":"Genesis 1:1","ref":[1001001]},{"t":"Jasher 1:1","ref":[]}])");
}

}  // namespace
}  // namespace ostrane::content_build
