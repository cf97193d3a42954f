#pragma once
// Note search: case-insensitive matching in the full Unicode sense over live text notes, with a
// short excerpt around the first match. Store::search_notes (store.hpp) is the entry point.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ostrane::user::notes {

// A case-folded text and, for each of its scalar values, the position (in scalar values) of
// the source scalar value it came from.
struct Folded {
  std::string text;
  std::vector<std::uint32_t> map;
};

// Each scalar value through its full upper-case mapping, then each result through its full
// lower-case mapping; per code point, so no locale and no context rules (ß gives "ss", ς gives σ).
Folded fold(std::string_view text);

struct Match {
  std::uint32_t start = 0;   // scalar values of the source text
  std::uint32_t length = 0;
  bool operator==(const Match&) const = default;
};

// The first occurrence of the needle's fold in the text's fold, widened to whole source scalar
// values; none when either fold is empty or there is no occurrence.
std::optional<Match> find_fold(std::string_view text, std::string_view needle);

struct Excerpt {
  std::string text;
  std::uint32_t match_start = 0;  // scalar values inside the excerpt, end exclusive
  std::uint32_t match_end = 0;
  bool operator==(const Excerpt&) const = default;
};

// Up to 40 scalar values before the match and 160 in all, with "…" where the text was cut.
Excerpt excerpt(std::string_view text, std::uint32_t start, std::uint32_t length);

}  // namespace ostrane::user::notes
