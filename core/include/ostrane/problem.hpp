/*
 * Carries one annotation validation failure as a comparable value. Named factories take the
 * offending ids, offsets or texts, callers branch on kind() or show message(), and an Error can
 * wrap the whole object. Verse ids use the numbering of the canon header.
 */
#pragma once
// The annotation store's validation failures, each with its fixed sentence.
#include <cstdint>
#include <string>

#include "ostrane/canon.hpp"

namespace ostrane::user::annotation {

class Problem {
 public:
  enum class Kind : std::uint8_t {
    NotAColorKey,
    RangeNotInCanon,
    RangeBackwards,
    RangeSpansBooks,
    NoVersesWithText,
    OffsetPastEnd,
    OffsetsBackwards,
    MarksNoWords,
    VerseNotInDatabase,
    VerseWithoutText,
    NotAPreferenceKey,
    GroupNeedsName,
    NoSuchGroup,
    NotInGroup,
    RestoreSpansVerses,
    NoSuchHighlight,
    RestoreWrongVerse,
    HighlightedAgain,
    PositionNeedsScope,
  };

  static Problem not_a_color_key(std::string color);
  static Problem range_not_in_canon(VerseId start, VerseId end);
  static Problem range_backwards(VerseId start, VerseId end);
  static Problem range_spans_books(VerseId start, VerseId end);
  static Problem no_verses_with_text(VerseId start, VerseId end);
  static Problem offset_past_end(VerseId verse, std::uint32_t offset, std::uint32_t length);
  static Problem offsets_backwards(VerseId verse, std::uint32_t start, std::uint32_t end);
  static Problem marks_no_words(VerseId start, VerseId end);
  static Problem verse_not_in_database(VerseId verse);
  static Problem verse_without_text(VerseId verse);
  static Problem not_a_preference_key(std::string key);
  static Problem group_needs_name();
  static Problem no_such_group(std::string group_id);
  static Problem not_in_group(std::string bookmark_id, std::string group_id);
  static Problem restore_spans_verses(std::string highlight_id, VerseId start, VerseId end);
  static Problem no_such_highlight(std::string highlight_id);
  static Problem restore_wrong_verse(std::string highlight_id, VerseId stored, VerseId requested);
  static Problem highlighted_again(VerseId verse);
  static Problem position_needs_scope();

  Kind kind() const { return kind_; }
  std::string message() const;
  // Compares the kind and every payload field, so two failures of the same kind about different
  // verses are unequal.
  bool operator==(const Problem&) const = default;

 private:
  // Private, so outside code gets a new problem only through a factory, which asks for the values
  // that belong to its kind.
  explicit Problem(Kind kind) : kind_(kind) {}
  Kind kind_;
  std::string text1_, text2_;
  // The factories take at most two texts and three numbers. 64 bits hold a signed VerseId and an
  // unsigned 32-bit offset without loss, and the zero defaults give operator== defined values in
  // slots a kind leaves unset.
  std::int64_t n1_ = 0, n2_ = 0, n3_ = 0;
};

}  // namespace ostrane::user::annotation
