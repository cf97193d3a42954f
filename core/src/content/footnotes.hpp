#pragma once
// Footnotes (with their typed runs) and the cross references under headings.
#include <cstdint>
#include <string_view>
#include <vector>

#include "db/sqlite.hpp"
#include "model/content_records.hpp"
#include "ostrane/result.hpp"

namespace ostrane::content::footnotes {

// The chapter's footnotes in order; a chapter id that names nothing gives an empty list.
Result<std::vector<model::Footnote>> get_footnotes(db::Connection& conn, std::int32_t chapter_id);

// One footnote's stored runs text; failure carries the JSON reader's message.
Result<std::vector<model::FootnoteRun>> parse_runs(std::string_view runs_text);

Result<std::vector<model::HeadingRef>> get_cross_refs(db::Connection& conn, std::int64_t block_id);

}  // namespace ostrane::content::footnotes
