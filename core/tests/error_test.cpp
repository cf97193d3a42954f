/*
 * Checks three things: the sentences that errors and problems render to, the TRY macro that hands
 * errors up to the caller, and the canon tables. The message tests walk tables of cases and
 * compare the text exactly, so rewording a message means changing its case here. The result test
 * calls quarter and check_even, which are built on half, so an error has to travel through a
 * caller. The canon test sums the tables and then probes lookups at and past their limits.
 */
#include <gtest/gtest.h>

#include "ostrane/canon.hpp"
#include "ostrane/result.hpp"

using namespace ostrane;

// A case pairs a factory call with its full text, so the placement of arguments is tested along
// with the words: schema_too_new(7, 3) takes the found schema and then the highest one understood,
// too_many_terms(33, 32) the count and then the limit. TooLarge gets 64ull << 20, which is
// 67108864 bytes and has to appear as 64 MB.
TEST(ErrorMessages, EveryVariantRendersItsSentence) {
  struct Case { Error error; const char* expected; };
  const Case cases[] = {
      {Error::io("No such file or directory"), "I/O error: No such file or directory"},
      {Error::sqlite("database is locked"), "SQLite error: database is locked"},
      {Error::json("EOF while parsing"), "JSON error: EOF while parsing"},
      {Error::invalid_reference("no book 70"), "invalid reference: no book 70"},
      {Error::offset_mismatch(43003016), "search offsets for verse 43003016 do not match the stored text"},
      {Error::schema_too_new(7, 3),
       "this annotations database was written by a newer version of Ostrane (schema 7; this build "
       "understands up to 3). Update the app."},
      {Error::schema_invalid(-1),
       "this annotations database's schema version is not valid (found -1); the file may be damaged, or "
       "may not have been written by Ostrane."},
      {Error::too_many_terms(33, 32), "that search has 33 terms; this searches for at most 32 at once"},
      {Error::invalid("no book 70"), "invalid annotation: no book 70"},
      {Error::not_found("topic 9"), "no such record: topic 9"},
      {Error::canon_mismatch("book 1"), "GATE 10 FAILED: canon and the corpus disagree: book 1"},
      {Error::text_shape("footnote 3", "empty"), "text shape at footnote 3: empty"},
      {Error::part_missing("getChapter", "content database reader"),
       "getChapter needs the content database reader, which is not in this build"},
      {Error::refused(Error::Refusal::NotChosenSave, "/h/a.json"),
       "Ostrane writes an export only to a file chosen in this window's Save dialog, and /h/a.json was not "
       "chosen there."},
      {Error::refused(Error::Refusal::NotChosenOpen, "/h/a.json"),
       "Ostrane imports only a file chosen in this window's Open dialog, and /h/a.json was not chosen there."},
      {Error::refused(Error::Refusal::NotChosenFolder, "/h/s"),
       "Ostrane syncs only with a folder chosen in this window's folder dialog, and /h/s was not chosen there."},
      {Error::refused(Error::Refusal::OwnFile, "/d/ostrane.sqlite"),
       "/d/ostrane.sqlite is one of Ostrane's own files, so an export will not write over it. Choose another name."},
      {Error::refused(Error::Refusal::NotRegular, "/dev/null"),
       "/dev/null is not a regular file, so an export will not write over it. Choose another name."},
      {Error::refused(Error::Refusal::TooLarge, "/h/big.json", 64ull << 20),
       "/h/big.json is larger than 64 MB, more than any annotations file holds, so it was not read."},
      {Error::refused(Error::Refusal::SyncInDataFolder, "/d"),
       "/d is Ostrane's data folder or inside it. Choose a folder of its own for syncing."},
      {Error::refused(Error::Refusal::SyncInContentFolder, "/c"),
       "/c is the folder of Ostrane's content database or inside it. Choose a folder of its own for syncing."},
  };
  for (const auto& c : cases) EXPECT_EQ(c.error.message(), c.expected);
}

// Argument order matters where numbers sit side by side. range_backwards(43003018, 43003016) takes
// the start and then the end, and its message names the end first; offset_past_end takes verse,
// offset and length, giving offset 40 against 38 characters.
TEST(ErrorMessages, ProblemsRenderUnderTheAnnotationPrefix) {
  using P = Problem;
  struct Case { Problem problem; const char* expected; };
  const Case cases[] = {
      {P::not_a_color_key("Red"),
       "invalid annotation: `Red` is not a colour key. `Highlight.color` is a key such as `yellow`, never a "
       "literal \u2014 a literal would need a migration when the ramp lands (L6)."},
      {P::range_backwards(43003018, 43003016),
       "invalid annotation: 43003016 comes before 43003018 \u2014 a range runs forwards"},
      {P::range_not_in_canon(43003037, 43003037),
       "invalid annotation: 43003037\u201343003037 is not a range the canon has"},
      {P::not_a_preference_key(""),
       "invalid annotation: `` is not a preference key (lowercase letters, digits, `-` and `.`, 1-64 "
       "characters, starting with a letter)"},
      {P::offset_past_end(1001001, 40, 38),
       "invalid annotation: offset 40 is past the end of verse 1001001, which has 38 characters \u2014 offsets "
       "count Unicode scalar values of the verse's plain text"},
      {P::offsets_backwards(1001001, 9, 3),
       "invalid annotation: offsets 9\u20133 on verse 1001001 run backwards \u2014 a selection runs forwards"},
      {P::not_in_group("b1", "g1"), "invalid annotation: bookmark b1 is not in group g1"},
      {P::restore_spans_verses("h1", 1001001, 1001002),
       "invalid annotation: highlight h1 is one verse; a restore names that verse alone, not "
       "1001001\u20131001002"},
      {P::restore_wrong_verse("h1", 1001001, 1001002),
       "invalid annotation: highlight h1 is on verse 1001001, not verse 1001002"},
      {P::position_needs_scope(), "invalid annotation: a reading position needs a scope"},
  };
  for (const auto& c : cases) EXPECT_EQ(Error(c.problem).message(), c.expected);
}

TEST(ErrorMessages, InvalidAndInvalidAnnotationShareTheirPrefix) {
  // Only the carried value differs; the rendering of a free text and of a problem match.
  EXPECT_EQ(Error::invalid("there is no bookmark group with id g").message(),
            Error(Problem::no_such_group("g")).message());
  // Equal text does not mean equal kind, so code that tells the two apart has to use kind() and
  // not the message.
  EXPECT_NE(Error::invalid("x").kind(), Error(Problem::group_needs_name()).kind());
}

namespace {
// Either return converts to Result<int>: an Error makes it a failure, an int a success. Negative
// odd input also takes the error path, since -3 % 2 is -1 and not 0.
Result<int> half(int v) {
  if (v % 2 != 0) return Error::invalid("odd");
  return v / 2;
}
// TRY yields the value on success and otherwise leaves quarter at once with the error, so the
// second call runs only for an even v. It works both in an initializer and inside a return.
Result<int> quarter(int v) {
  int h = TRY(half(v));
  return TRY(half(h));
}
// Here TRY stands as a statement: the int is dropped and only an error matters, carried from a
// Result<int> into a Result<void>.
Result<void> check_even(int v) {
  TRY(half(v));
  return ok();
}
}  // namespace

TEST(ResultTry, PassesValuesAndReturnsTheFirstError) {
  // 8 halves to 4 and then to 2.
  EXPECT_EQ(quarter(8).value(), 2);
  // 6 passes the first call and gives 3, so the error comes from the second TRY.
  ASSERT_FALSE(quarter(6));
  EXPECT_EQ(quarter(6).error().message(), "invalid annotation: odd");
  EXPECT_TRUE(check_even(4).ok());
  EXPECT_FALSE(check_even(3).ok());
}

TEST(Canon, TotalsAndLookups) {
  std::size_t chapters = 0, verses = 0;
  for (std::size_t i = 0; i < canon::BOOKS.size(); ++i) {
    // A book's number is its index plus one; a row added or moved in the table has to keep this.
    EXPECT_EQ(canon::BOOKS[i].number, i + 1);
    chapters += canon::BOOKS[i].chapter_count();
    for (auto v : canon::BOOKS[i].verses) verses += v;
  }
  EXPECT_EQ(chapters, 1189u);
  EXPECT_EQ(verses, 31102u);
  // Book 19 has two names: the plural is the book's title, the singular its reference name.
  EXPECT_EQ(canon::book(19)->ref_name, "Psalm");
  EXPECT_EQ(canon::book(19)->name, "Psalms");
  EXPECT_EQ(canon::book(9)->abbrev, "1 Sam");
  // Books run from 1 to 66. The numbers on either side give a null pointer, so callers must test
  // the result unless they know the number is valid.
  EXPECT_EQ(canon::book(0), nullptr);
  EXPECT_EQ(canon::book(67), nullptr);
  EXPECT_EQ(canon::verse_count(19, 119), 176);
  // Chapters count from 1 and book 1 has 50, so 0 and 51 give an empty optional, not a count of 0.
  // In the case after these, 301 cut to eight bits would be 45, a real book.
  EXPECT_EQ(canon::verse_count(1, 0), std::nullopt);
  EXPECT_EQ(canon::verse_count(1, 51), std::nullopt);
  // A part of 301 must not wrap into a valid book number.
  EXPECT_EQ(canon::verse_count(301, 1), std::nullopt);
  // An omitted verse still has its number: 40017021 is in the omitted list and is a verse as well.
  // That chapter ends at 27, so 28 is not one.
  EXPECT_TRUE(canon::is_omitted(40017021));
  EXPECT_TRUE(canon::is_verse(40017021));
  EXPECT_FALSE(canon::is_verse(40017028));
  EXPECT_FALSE(canon::is_omitted(40017020));
  // Integer division keeps the sign, so this id would split into -43, -3 and -16; it must be
  // refused, not read as 43003016.
  EXPECT_FALSE(canon::is_verse(-43003016));
  EXPECT_FALSE(canon::is_verse(67001001));
  // New entries must keep the ascending order, which a binary search over the table would need.
  EXPECT_TRUE(std::is_sorted(canon::OMITTED.begin(), canon::OMITTED.end()));
}
