#pragma once
// The chapter reader and the book list, checked against the compiled-in canon.
#include <cstdint>
#include <vector>

#include "db/sqlite.hpp"
#include "model/content_records.hpp"
#include "ostrane/result.hpp"

namespace ostrane::content::chapters {

// A chapter the database cannot supply whole is an "unreadable" result, not an error; a
// request outside the canon is Error::Invalid, a self-contradicting database CanonMismatch.
Result<model::ChapterResult> get_chapter(db::Connection& conn, std::uint8_t book, std::uint16_t chapter);

// The 66 books in order; any other row count is Error::CanonMismatch.
Result<std::vector<model::BookSummary>> get_books(db::Connection& conn);

}  // namespace ostrane::content::chapters
