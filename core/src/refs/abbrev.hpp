#pragma once
// Book names as typed: exact names, the reference aliases, prefixes, and near misses.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ostrane::refs::abbrev {

// Only alphanumeric characters (Alphabetic or Numeric), each lower-cased on its own:
// "1 Samuel" -> "1samuel". Invalid UTF-8 bytes are dropped.
std::string normalize(std::string_view text);

// Book numbers for a key: the first book with an equal name field, else an alias's book,
// else every book with a name field starting with the key (canon order). Empty when the
// normalised key is empty or nothing matches.
std::vector<std::uint8_t> resolve(std::string_view key);

// The single closest book by edit distance of name or refName (limit 1 for keys of 3-4
// characters, 2 for longer ones); none for shorter keys, no book in reach, or a tie.
std::optional<std::uint8_t> nearest(std::string_view key);

// Optimal string alignment distance over Unicode scalar values.
std::uint32_t osa_distance(std::string_view a, std::string_view b);

}  // namespace ostrane::refs::abbrev
