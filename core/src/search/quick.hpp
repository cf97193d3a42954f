#pragma once
// The quick search: everything one typed line might mean, for a search box that updates while
// the user types.
#include <cstdint>
#include <string_view>
#include <vector>

#include "db/sqlite.hpp"
#include "model/content_records.hpp"
#include "model/quick_search_result.hpp"
#include "ostrane/result.hpp"

namespace ostrane::search::quick {

inline constexpr std::uint32_t VERSE_LIMIT = 20;
inline constexpr std::uint32_t TOPIC_LIMIT = 8;
inline constexpr std::size_t BOOK_LIMIT = 8;

// Runs the verse hits, the verse total, the reference reading, a suggestion, the books the
// text names and the topics, in that order; the first error ends it. The note hits, gathered
// by the caller beforehand, are copied in as given.
Result<model::QuickSearchResult> quick_search(db::Connection& conn, std::string_view q,
                                              const std::vector<model::NoteHit>& notes);

// Topics matching the words, whole path matches first, then path prefixes, then the rest,
// each group in path order.
Result<std::vector<model::TopicHit>> topic_hits(db::Connection& conn, std::string_view q, std::uint32_t limit);

}  // namespace ostrane::search::quick
