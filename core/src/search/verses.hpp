#pragma once
// Verse search over the full-text index, and passages.
//
// What the user types never reaches statement text: it is turned into an FTS5 expression of
// quoted phrases that travels only as a bound parameter, and the ORDER BY clause is one of
// two fixed texts chosen by SearchOrder.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db/sqlite.hpp"
#include "model/content_records.hpp"
#include "ostrane/result.hpp"

namespace ostrane::search::verses {

inline constexpr std::size_t MAX_TERMS = 32;

struct Term {
  std::string text;  // lower-cased
  bool quoted = false;
  bool operator==(const Term&) const = default;
};

enum class SearchOrder : std::uint8_t { Canonical, Relevance };

// The input split into terms (quotes group words; white space separates outside quotes).
std::vector<Term> split_terms(std::string_view input);

// The FTS5 match expression for the input: every term a quoted phrase (prefix form unless
// whole_words, or unless it ends in "*"), all required. None when no term is usable;
// Error::TooManyTerms beyond 32 terms.
Result<std::optional<std::string>> fts_query(std::string_view input, bool whole_words);

Result<model::SearchPage> search_page(db::Connection& conn, std::string_view input, std::optional<std::uint8_t> book,
                                      SearchOrder order, bool whole_words, std::uint32_t offset, std::uint32_t limit);

// A page of hits for an expression, with the matched stretches as spans of the verse text.
Result<std::vector<model::VerseHit>> run_hits(db::Connection& conn, const std::string& expression, SearchOrder order,
                                              std::optional<std::uint8_t> book, std::uint32_t offset,
                                              std::uint32_t limit);

// Turns one row's highlighted text (start marker U+0002, end marker U+0003) into spans; none
// when the markers do not fit or the plain text differs from the stored text.
std::optional<std::vector<Span>> spans_from_markers(std::string_view marked, std::string_view stored);

Result<std::uint32_t> total_for(db::Connection& conn, const std::string& expression);

// Up to limit hits in verse order for the input (whole words off).
Result<std::vector<model::VerseHit>> quick_verse_hits(db::Connection& conn, std::string_view input,
                                                      std::uint32_t limit);

Result<model::Passage> get_passage(db::Connection& conn, const VerseRange& range);

}  // namespace ostrane::search::verses
