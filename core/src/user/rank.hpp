#pragma once
// Fractional order keys over "0123456789abcdefghijklmnopqrstuvwxyz". Keys compare byte by
// byte (SQLite's default collation). A valid key is non-empty, alphabet only, and does not
// end in "0". Pure: no database, clock or state.
#include <optional>
#include <string>
#include <string_view>

namespace ostrane::user::rank {

inline constexpr std::string_view ALPHABET = "0123456789abcdefghijklmnopqrstuvwxyz";

// The digit value 0..35 of an alphabet byte, none for any other byte.
std::optional<int> value(char c);
bool is_valid(std::string_view key);

// For valid keys only (between hands them nothing else).
std::string after(std::string_view key);
std::string before(std::string_view key);

// A valid key; strictly between lower and upper when both are valid and lower < upper.
// An invalid bound counts as absent.
std::string between(std::optional<std::string_view> lower, std::optional<std::string_view> upper);

}  // namespace ostrane::user::rank
