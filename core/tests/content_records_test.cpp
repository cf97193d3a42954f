/*
 * Pins the JSON text that to_json writes for the content records and the quick search result, so a
 * renamed key, a changed key order or an added space fails a test. sample_chapter builds a chapter
 * with filled and empty optional fields; the chapter test serializes it inside a ChapterResult and
 * passes the output to has_white_space_outside_strings. The remaining tests build small records in
 * place and compare them with literals. Records built with braces are filled by position, so
 * reordering a struct's members changes what these initializers mean.
 */
#include <gtest/gtest.h>

#include "model/content_records.hpp"
#include "model/quick_search_result.hpp"

using namespace ostrane;
using namespace ostrane::model;

namespace {

// Walks the text with one flag that tells whether the current byte lies inside a quoted string.
// Blanks within strings are content, as in "After six days", and are passed over; the first blank,
// tab or line break elsewhere ends the scan with true. Empty input gives false.
bool has_white_space_outside_strings(const std::string& json) {
  bool in_string = false;
  for (std::size_t i = 0; i < json.size(); ++i) {
    const char c = json[i];
    if (in_string) {
      // An escape takes two bytes, so the byte after a backslash is skipped unseen. Without this
      // an escaped quote would end the string early and the rest would be read with the flag
      // reversed. A backslash as the last byte only moves i past the end, where the loop stops.
      if (c == '\\') ++i;
      else if (c == '"') in_string = false;
    } else if (c == '"') {
      in_string = true;
    } else if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
      return true;
    }
  }
  return false;
}

// Between them the three blocks show poetryLevel as null and as 1, the flags as false and as true,
// and segment lists with one entry and with none.
Chapter sample_chapter() {
  Chapter ch;
  ch.book = 40;
  ch.number = 17;
  Block heading{5, 0, BlockKind::Hdg, std::nullopt, false, false, false, {}};
  heading.segments.push_back(Segment{std::nullopt, false, false, "The Transfiguration", 0, {}});
  Block poetry{6, 1, BlockKind::P, 1, true, true, true, {}};
  // A verse id is book * 1000000 + chapter * 1000 + verse, so 40017001 is book 40, chapter 17,
  // verse 1. Spans leave out their end offset: {0, 5} covers "After" and {6, 9} covers "six".
  poetry.segments.push_back(Segment{40017001, true, true, "After six days", 0, {Span{0, 5}, Span{6, 9}}});
  ch.blocks = {heading, poetry, Block{7, 2, BlockKind::Label, std::nullopt, false, false, false, {}}};
  // The last run is a reference without a target; it must keep its label and write the target as
  // null.
  ch.footnotes.push_back(Footnote{9, "a", 40017001,
                                  {FootnoteRun::plain("Or "), FootnoteRun::italic("high"),
                                   FootnoteRun::ref("Mark 9:2", 41009002), FootnoteRun::ref("nowhere", std::nullopt)}});
  ch.omitted = {21};
  return ch;
}

}  // namespace

TEST(ContentRecords, ChapterResultBothForms) {
  const std::string ok = to_json(ChapterResult::ok(sample_chapter()));
  EXPECT_EQ(ok,
            R"({"status":"ok","value":{"book":40,"number":17,"blocks":[)"
            R"({"id":5,"ord":0,"kind":"hdg","poetryLevel":null,"refrain":false,"declarative":false,"superscription":false,"segments":[)"
            R"({"verseId":null,"marker":false,"anchor":false,"text":"The Transfiguration","verseOffset":0,"wj":[]}]},)"
            R"({"id":6,"ord":1,"kind":"p","poetryLevel":1,"refrain":true,"declarative":true,"superscription":true,"segments":[)"
            R"({"verseId":40017001,"marker":true,"anchor":true,"text":"After six days","verseOffset":0,"wj":[{"startOffset":0,"endOffset":5},{"startOffset":6,"endOffset":9}]}]},)"
            R"({"id":7,"ord":2,"kind":"label","poetryLevel":null,"refrain":false,"declarative":false,"superscription":false,"segments":[]}],)"
            R"("footnotes":[{"id":9,"letter":"a","verseId":40017001,"runs":[{"kind":"text","value":"Or "},{"kind":"italic","value":"high"},)"
            R"({"kind":"ref","value":{"label":"Mark 9:2","target":41009002}},{"kind":"ref","value":{"label":"nowhere","target":null}}]}],)"
            R"("omitted":[21]}})");
  EXPECT_FALSE(has_white_space_outside_strings(ok));

  // Empty lists have to appear as [] with their keys present, so a reader can iterate without
  // testing for null.
  Chapter bare;
  bare.book = 1;
  bare.number = 1;
  EXPECT_EQ(to_json(ChapterResult::ok(bare)),
            R"({"status":"ok","value":{"book":1,"number":1,"blocks":[],"footnotes":[],"omitted":[]}})");
  EXPECT_EQ(to_json(ChapterResult::unreadable("Psalm 23 is not in this database")),
            R"({"status":"unreadable","value":{"reason":"Psalm 23 is not in this database"}})");
}

TEST(ContentRecords, TextEscaping) {
  const std::string text = std::string("q\" b\\ t\t u") + '\x01' + " d\x7f \xC3\xA9 / \b\f\n\r";
  EXPECT_EQ(to_json(TopicHit{-1, text}),
            "{\"topicId\":-1,\"path\":\"q\\\" b\\\\ t\\t u\\u0001 d\x7f \xC3\xA9 / \\b\\f\\n\\r\"}");
}

TEST(ContentRecords, EveryOtherRecord) {
  EXPECT_EQ(to_json(HeadingRef{"Ps 2:7", 19002007, 19002007}),
            R"({"label":"Ps 2:7","startVerseId":19002007,"endVerseId":19002007})");
  EXPECT_EQ(to_json(OutlineEntry{3, 1, 2, "A.", "Title", "1:1-5", 1001001, std::nullopt}),
            R"({"id":3,"parentId":1,"level":2,"marker":"A.","title":"Title","rangeText":"1:1-5","startVerseId":1001001,"endVerseId":null})");
  EXPECT_EQ(to_json(BookSummary{19, "Psalms", "Psalm", "psa", "Ps", "ot", 150, 19001001, 19150006}),
            R"({"id":19,"name":"Psalms","refName":"Psalm","slug":"psa","abbrev":"Ps","testament":"ot","chapters":150,"firstVerseId":19001001,"lastVerseId":19150006})");
  // The literal is split after \x93 because a hex escape takes in every hex digit that follows,
  // and "21" would be read as part of it.
  Passage p{VerseRange{40017020, 40017021}, "Matthew 17:20\xE2\x80\x93" "21",
            {PassageVerse{40017020, "Matthew 17:20", "He replied", false}, PassageVerse{40017021, "Matthew 17:21", "", true}}};
  EXPECT_EQ(to_json(p),
            R"({"range":{"start":40017020,"end":40017021},"reference":"Matthew 17:20)" "\xE2\x80\x93" R"(21","verses":[)"
            R"({"verseId":40017020,"reference":"Matthew 17:20","text":"He replied","omitted":false},)"
            R"({"verseId":40017021,"reference":"Matthew 17:21","text":"","omitted":true}]})");
  // The total is the largest 32-bit unsigned value; written through a signed 32-bit type it would
  // come out as -1.
  SearchPage page{{VerseHit{43003016, "For God so loved", {Span{4, 7}}}}, 4294967295u, {BookCount{43, "John", 1}}};
  EXPECT_EQ(to_json(page),
            R"({"hits":[{"verseId":43003016,"text":"For God so loved","ranges":[{"startOffset":4,"endOffset":7}]}],)"
            R"("total":4294967295,"byBook":[{"book":43,"name":"John","count":1}]})");
  // 2147483648 does not fit in a 32-bit int, so the smallest value is reached by subtraction.
  EXPECT_EQ(to_json(VerseHit{-2147483647 - 1, "", {}}), R"({"verseId":-2147483648,"text":"","ranges":[]})");
  // The largest signed 64-bit id has to keep its last digit; a trip through double would turn the
  // final 807 into 808.
  Topic t{9223372036854775807, "Faith", "Faith", 0, {TopicEntry{"Heb 11:1", {TopicTarget{"Heb 11:1", 58011001, 58011001}}}},
          {TopicHit{2, "Faith > Examples"}}};
  EXPECT_EQ(to_json(t),
            R"({"id":9223372036854775807,"path":"Faith","name":"Faith","depth":0,"entries":[{"refText":"Heb 11:1","targets":[{"label":"Heb 11:1","startVerseId":58011001,"endVerseId":58011001}]}],"children":[{"topicId":2,"path":"Faith > Examples"}]})");
  EXPECT_EQ(to_json(Topic{1, "A", "A", 0, {}, {}}), R"({"id":1,"path":"A","name":"A","depth":0,"entries":[],"children":[]})");
  EXPECT_EQ(to_json(TopicSection{4, "Faith > Trial", {TopicEntry{"x", {}}}}),
            R"({"topicId":4,"path":"Faith > Trial","entries":[{"refText":"x","targets":[]}]})");
  EXPECT_EQ(to_json(TopicLetter{"#", 3}), R"({"letter":"#","count":3})");
  EXPECT_EQ(to_json(ContentMeta{Edition::Reader, 3, "v1", "abc", "2026", "ff", 31102}),
            R"({"edition":"reader","schemaVersion":3,"sourceTag":"v1","sourceCommit":"abc","builtAt":"2026","versesSha256":"ff","verseCount":31102})");
  EXPECT_EQ(to_json(Edition::Reference), R"("reference")");
  EXPECT_EQ(to_json(Credits{"S", "T", std::string("C"), "Y"}),
            R"({"scriptureText":"S","thisEdition":"T","compilation":"C","typography":"Y"})");
  EXPECT_EQ(to_json(Credits{"S", "T", std::nullopt, "Y"}),
            R"({"scriptureText":"S","thisEdition":"T","compilation":null,"typography":"Y"})");
  EXPECT_EQ(to_json(std::vector<TopicHit>{}), "[]");
}

TEST(ContentRecords, QuickSearchResultForms) {
  // A default result must already serialize completely: the two optional parts write null and
  // verse_total starts at 0.
  QuickSearchResult none;
  EXPECT_EQ(to_json(none),
            R"({"reference":null,"suggestion":null,"books":[],"topics":[],"verses":[],"verseTotal":0,"notes":[]})");
  QuickSearchResult full;
  full.reference = refs::JumpResult::exact(VerseRange{43003016, 43003016}, false);
  full.suggestion = refs::ReferenceSuggestion{"John 3:16", VerseRange{43003016, 43003016}};
  full.books = {refs::BookCandidate{43, "John", "John", "John", VerseRange{43001001, 43001051}}};
  full.topics = {TopicHit{7, "Love"}};
  // {11, 16} marks "loved" within the verse text, while the note's 0 and 5 below count from the
  // start of its excerpt.
  full.verses = {VerseHit{43003016, "For God so loved", {Span{11, 16}}}};
  // The total is a field of its own: 12 is written although the list holds a single hit.
  full.verse_total = 12;
  full.notes = {NoteHit{"n", 43003016, "loved", 0, 5}};
  EXPECT_EQ(to_json(full),
            R"({"reference":{"status":"exact","value":{"range":{"start":43003016,"end":43003016},"clamped":false}},)"
            R"("suggestion":{"reference":"John 3:16","range":{"start":43003016,"end":43003016}},)"
            R"("books":[{"number":43,"name":"John","refName":"John","abbrev":"John","target":{"start":43001001,"end":43001051}}],)"
            R"("topics":[{"topicId":7,"path":"Love"}],)"
            R"("verses":[{"verseId":43003016,"text":"For God so loved","ranges":[{"startOffset":11,"endOffset":16}]}],)"
            R"("verseTotal":12,"notes":[{"noteId":"n","verseId":43003016,"excerpt":"loved","matchStart":0,"matchEnd":5}]})");
}
