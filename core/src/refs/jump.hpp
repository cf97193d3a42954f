#pragma once
// What a typed reference comes to: an exact range, several candidate books, or why no place
// fits.
#include <cstdint>
#include <string>
#include <vector>

#include "refs/verse_range.hpp"

namespace ostrane::refs {

struct InvalidReason {
  enum class Kind : std::uint8_t { NoSuchChapter, VerseNumbersStartAtOne, RangeRunsBackwards, NoCandidateFits };
  Kind kind = Kind::RangeRunsBackwards;
  std::string book;                  // the book's refName (not for NoCandidateFits)
  std::uint32_t chapter = 0;         // NoSuchChapter: as typed; VerseNumbersStartAtOne: fits u16
  std::uint16_t chapters = 0;        // NoSuchChapter: the book's chapter count
  std::vector<InvalidReason> tried;  // NoCandidateFits: one per candidate, in order

  static InvalidReason no_such_chapter(std::string book, std::uint32_t chapter, std::uint16_t chapters);
  static InvalidReason verse_numbers_start_at_one(std::string book, std::uint16_t chapter);
  static InvalidReason range_runs_backwards(std::string book);
  static InvalidReason no_candidate_fits(std::vector<InvalidReason> tried);

  bool operator==(const InvalidReason&) const = default;
};

struct BookCandidate {
  std::uint8_t number = 0;
  std::string name;
  std::string ref_name;
  std::string abbrev;
  VerseRange target;
  bool operator==(const BookCandidate&) const = default;
};

struct JumpResult {
  enum class Kind : std::uint8_t { Exact, Ambiguous, Invalid };
  Kind kind = Kind::Exact;
  VerseRange range;                       // Exact
  bool clamped = false;                   // Exact: a verse beyond its chapter became the last one
  std::vector<BookCandidate> candidates;  // Ambiguous: two or more
  InvalidReason reason;                   // Invalid

  static JumpResult exact(VerseRange range, bool clamped);
  static JumpResult ambiguous(std::vector<BookCandidate> candidates);
  static JumpResult invalid(InvalidReason reason);

  bool operator==(const JumpResult&) const = default;
};

struct ReferenceSuggestion {
  std::string reference;
  VerseRange range;
  bool operator==(const ReferenceSuggestion&) const = default;
};

}  // namespace ostrane::refs
