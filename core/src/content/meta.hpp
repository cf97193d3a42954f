#pragma once
// The content database's metadata: single values, the content description and the credits.
#include <string>
#include <string_view>

#include "db/sqlite.hpp"
#include "model/content_records.hpp"
#include "ostrane/result.hpp"

namespace ostrane::content::meta {

// The value stored under key in content_meta; a missing key is Error::NotFound
// "content_meta.<key>", a value that is not text Error::Sqlite.
Result<std::string> get(db::Connection& conn, std::string_view key);

Result<model::ContentMeta> read_content_meta(db::Connection& conn);
Result<model::Credits> read_credits(db::Connection& conn);

// Helpers of the readers above, exposed for their tests.
// An unsigned 32-bit decimal: optional "+", then ASCII digits only.
Result<std::uint32_t> parse_number(std::string_view key, std::string_view stored);
Result<model::Edition> parse_edition(std::string_view stored);
// The stored value in debug form: quoted, with escapes for quotes, backslashes, tab, CR, LF
// and other unprintable characters.
std::string debug_form(std::string_view s);

}  // namespace ostrane::content::meta
