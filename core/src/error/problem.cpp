/*
 * Builds the reasons an annotation is turned down and words each one for the reader. A factory
 * records the kind together with raw verse ids, offsets, counts or record ids in shared slots, and
 * message() later turns them into a sentence. The slots carry no labels, so the argument order of
 * a factory and the order its case reads them belong together. Error::invalid_annotation wraps a
 * Problem, and its message ends with the sentence made here.
 */
#include "ostrane/problem.hpp"

namespace ostrane::user::annotation {
namespace {
std::string n(std::int64_t v) { return std::to_string(v); }
// This is a plain pointer, so a std::string such as the result of n() must stand beside it for `+`
// to join them.
constexpr const char* kEnDash = "\u2013";
}  // namespace

// Defines a factory that takes two verse ids, with `a` in n1_ and `b` in n2_. The enumerator is a
// separate argument because a macro cannot derive RangeBackwards from range_backwards.
#define OSTRANE_PROBLEM_IDS(name, kind)  \
  Problem Problem::name(VerseId a, VerseId b) { \
    Problem p(Kind::kind); p.n1_ = a; p.n2_ = b; return p; \
  }
OSTRANE_PROBLEM_IDS(range_not_in_canon, RangeNotInCanon)
OSTRANE_PROBLEM_IDS(range_backwards, RangeBackwards)
OSTRANE_PROBLEM_IDS(range_spans_books, RangeSpansBooks)
OSTRANE_PROBLEM_IDS(no_verses_with_text, NoVersesWithText)
OSTRANE_PROBLEM_IDS(marks_no_words, MarksNoWords)
#undef OSTRANE_PROBLEM_IDS

Problem Problem::not_a_color_key(std::string color) {
  Problem p(Kind::NotAColorKey); p.text1_ = std::move(color); return p;
}
// The verse goes first, then the offset asked for, then the verse's length, which the message
// gives as a count of Unicode scalar values and not bytes.
Problem Problem::offset_past_end(VerseId verse, std::uint32_t offset, std::uint32_t length) {
  Problem p(Kind::OffsetPastEnd); p.n1_ = verse; p.n2_ = offset; p.n3_ = length; return p;
}
// Same slots as offset_past_end, except that n3_ is the end offset here and not a length.
Problem Problem::offsets_backwards(VerseId verse, std::uint32_t start, std::uint32_t end) {
  Problem p(Kind::OffsetsBackwards); p.n1_ = verse; p.n2_ = start; p.n3_ = end; return p;
}
Problem Problem::verse_not_in_database(VerseId verse) { Problem p(Kind::VerseNotInDatabase); p.n1_ = verse; return p; }
Problem Problem::verse_without_text(VerseId verse) { Problem p(Kind::VerseWithoutText); p.n1_ = verse; return p; }
Problem Problem::not_a_preference_key(std::string key) {
  Problem p(Kind::NotAPreferenceKey); p.text1_ = std::move(key); return p;
}
Problem Problem::group_needs_name() { return Problem(Kind::GroupNeedsName); }
Problem Problem::no_such_group(std::string group_id) {
  Problem p(Kind::NoSuchGroup); p.text1_ = std::move(group_id); return p;
}
// Both ids are plain strings, so swapping them would compile and give a message that names the
// group as the bookmark.
Problem Problem::not_in_group(std::string bookmark_id, std::string group_id) {
  Problem p(Kind::NotInGroup); p.text1_ = std::move(bookmark_id); p.text2_ = std::move(group_id); return p;
}
Problem Problem::restore_spans_verses(std::string highlight_id, VerseId start, VerseId end) {
  Problem p(Kind::RestoreSpansVerses); p.text1_ = std::move(highlight_id); p.n1_ = start; p.n2_ = end; return p;
}
Problem Problem::no_such_highlight(std::string highlight_id) {
  Problem p(Kind::NoSuchHighlight); p.text1_ = std::move(highlight_id); return p;
}
// The verse the highlight is stored on comes first and the requested one second. With 5 and 7 the
// message says "is on verse 5, not verse 7".
Problem Problem::restore_wrong_verse(std::string highlight_id, VerseId stored, VerseId requested) {
  Problem p(Kind::RestoreWrongVerse); p.text1_ = std::move(highlight_id); p.n1_ = stored; p.n2_ = requested; return p;
}
Problem Problem::highlighted_again(VerseId verse) { Problem p(Kind::HighlightedAgain); p.n1_ = verse; return p; }
Problem Problem::position_needs_scope() { return Problem(Kind::PositionNeedsScope); }

// Verses appear as their numeric ids, not as book and chapter. A kind without a case gives an
// empty string.
std::string Problem::message() const {
  switch (kind_) {
    case Kind::NotAColorKey:
      return "`" + text1_ +
             "` is not a colour key. `Highlight.color` is a key such as `yellow`, never a literal \u2014 a "
             "literal would need a migration when the ramp lands (L6).";
    case Kind::RangeNotInCanon: return n(n1_) + kEnDash + n(n2_) + " is not a range the canon has";
    // Second id first, on purpose: range_backwards(20, 10) has to read "10 comes before 20".
    case Kind::RangeBackwards: return n(n2_) + " comes before " + n(n1_) + " \u2014 a range runs forwards";
    case Kind::RangeSpansBooks:
      return n(n1_) + kEnDash + n(n2_) + " spans more than one book; a selection is within one book";
    case Kind::NoVersesWithText:
      return n(n1_) + kEnDash + n(n2_) +
             " contains no verses with text \u2014 the critical text omits them, so there are no words to mark";
    // For verse 7, offset 50 and length 42 this reads "offset 50 is past the end of verse 7, which
    // has 42 characters".
    case Kind::OffsetPastEnd:
      return "offset " + n(n2_) + " is past the end of verse " + n(n1_) + ", which has " + n(n3_) +
             " characters \u2014 offsets count Unicode scalar values of the verse's plain text";
    // The offsets print in the order given, start then end, so 9 and 4 show as 9–4 and the reader
    // sees the reversal.
    case Kind::OffsetsBackwards:
      return "offsets " + n(n2_) + kEnDash + n(n3_) + " on verse " + n(n1_) +
             " run backwards \u2014 a selection runs forwards";
    case Kind::MarksNoWords:
      return "the selection " + n(n1_) + kEnDash + n(n2_) +
             " marks no words \u2014 the offsets given fall between words";
    // Differs from VerseWithoutText: here the verse is absent from the content database, while
    // there it is present but has no text.
    case Kind::VerseNotInDatabase:
      return "verse " + n(n1_) +
             " is not in this content database, so there is no text to anchor to and nothing to re-anchor by later";
    case Kind::VerseWithoutText:
      return "verse " + n(n1_) +
             " is present in this content database but has no text, and it is not one of the verses the "
             "critical text omits";
    case Kind::NotAPreferenceKey:
      return "`" + text1_ +
             "` is not a preference key (lowercase letters, digits, `-` and `.`, 1-64 characters, starting "
             "with a letter)";
    case Kind::GroupNeedsName: return "a bookmark group needs a name";
    case Kind::NoSuchGroup: return "there is no bookmark group with id " + text1_;
    case Kind::NotInGroup: return "bookmark " + text1_ + " is not in group " + text2_;
    // n1_ and n2_ are the ends of the range the restore asked for. This kind has no slot for the
    // highlight's own verse, so the message cannot name it.
    case Kind::RestoreSpansVerses:
      return "highlight " + text1_ + " is one verse; a restore names that verse alone, not " + n(n1_) + kEnDash +
             n(n2_);
    case Kind::NoSuchHighlight: return "there is no highlight with id " + text1_ + " to restore";
    case Kind::RestoreWrongVerse:
      return "highlight " + text1_ + " is on verse " + n(n1_) + ", not verse " + n(n2_);
    case Kind::HighlightedAgain:
      return "verse " + n(n1_) +
             " has been highlighted again since; the earlier highlight was not put back over the new one";
    case Kind::PositionNeedsScope: return "a reading position needs a scope";
  }
  return {};
}

}  // namespace ostrane::user::annotation
