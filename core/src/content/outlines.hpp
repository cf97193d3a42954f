#pragma once
// Book outlines, a flat list in reading order; nesting is given by parent id and level.
#include <cstdint>
#include <vector>

#include "db/sqlite.hpp"
#include "model/content_records.hpp"
#include "ostrane/result.hpp"

namespace ostrane::content::outlines {

Result<std::vector<model::OutlineEntry>> get_outline(db::Connection& conn, std::uint8_t book);

}  // namespace ostrane::content::outlines
