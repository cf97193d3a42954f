#pragma once
// Verse ranges, word spans inside a verse, and verse anchors.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "ostrane/canon.hpp"
#include "ostrane/result.hpp"

namespace ostrane::refs {

// An inclusive range of verses. Ranges that come from callers are made by create or
// whole_chapter, which guarantee both ends are verses of the canon in one book, start <= end.
// Labels of stored ids build {id, id} directly; the formatter tolerates those.
struct VerseRange {
  VerseId start = 0;
  VerseId end = 0;

  // Fails with Error::InvalidReference; the checks run in a fixed order, first failure wins.
  static Result<VerseRange> create(VerseId start, VerseId end);
  // First to last verse of the chapter, or "no chapter {chapter} in book {book}".
  static Result<VerseRange> whole_chapter(std::uint8_t book, std::uint16_t chapter);

  // Number of verses from start to end, walking the canon inside start's book; 0 when start
  // names no verse.
  std::uint32_t len() const;

  bool operator==(const VerseRange&) const = default;
};

// Offsets count Unicode scalar values; start inclusive, end exclusive.
struct Span {
  std::uint32_t start_offset = 0;
  std::uint32_t end_offset = 0;
  bool operator==(const Span&) const = default;
};

// Where a highlight or verse note sits. No span means the whole verse.
struct Anchor {
  VerseId verse_id = 0;
  std::string quote;
  std::string content_sha256;  // lower-case hex SHA-256 of the verse text when anchored
  std::optional<Span> span;
  bool operator==(const Anchor&) const = default;
};

// The text from scalar value `start` up to (not including) `end`; none when end < start or
// the text (or its valid UTF-8 prefix) ends first.
std::optional<std::string_view> slice_usv(std::string_view text, std::uint32_t start, std::uint32_t end);

}  // namespace ostrane::refs

namespace ostrane {
using refs::Anchor;
using refs::Span;
using refs::VerseRange;
}  // namespace ostrane
