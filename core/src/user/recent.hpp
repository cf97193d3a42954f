#pragma once
// Recently visited passages: one verse per chapter, newest first, at most 20, stored under
// "recent_passages" as decimal ids joined by ",". Local to the device: never synced, and
// writing it records no change. The Store operations are declared in store.hpp.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "db/sqlite.hpp"
#include "ostrane/canon.hpp"
#include "ostrane/result.hpp"

namespace ostrane::user::recent {

inline constexpr std::string_view KEY = "recent_passages";
inline constexpr std::size_t MAX_ENTRIES = 20;

std::string encode(const std::vector<VerseId>& ids);
// Pieces trimmed of white space; those that are not signed 32-bit decimals naming a verse of
// the canon are skipped. No length limit.
std::vector<VerseId> decode(std::string_view text);

}  // namespace ostrane::user::recent
