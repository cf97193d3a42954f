/*
 * Keeps the visited verses as comma-joined text in one kv entry. A visit decodes the old list,
 * puts the new verse in front, filters the rest and encodes the result back, all within one
 * with_conn call. Reading takes the same path through read_in and stops after decode. Pieces that
 * decode skips are gone from storage after the next recorded visit.
 */
#include "user/recent.hpp"

#include <limits>

#include "refs/unicode.hpp"
#include "user/kv.hpp"
#include "user/kv_checked.hpp"
#include "user/position.hpp"
#include "user/store.hpp"

namespace ostrane::user {

namespace recent {

std::string encode(const std::vector<VerseId>& ids) {
  std::string out;
  for (std::size_t i = 0; i < ids.size(); ++i) {
    if (i) out += ',';
    out += std::to_string(ids[i]);
  }
  return out;
}

namespace {
std::string_view trim(std::string_view s) {
  std::size_t begin = 0;
  while (begin < s.size()) {
    std::size_t at = begin;
    if (!refs::unicode::is_white_space(refs::unicode::next_scalar(s, at))) break;
    begin = at;
  }
  // end moves only past a scalar that is not white space, so " 12 " gives begin 1 and end 3, and
  // white space inside a piece stays.
  std::size_t end = begin;
  for (std::size_t at = begin; at < s.size();)
    if (!refs::unicode::is_white_space(refs::unicode::next_scalar(s, at))) end = at;
  return s.substr(begin, end - begin);
}
}  // namespace

std::vector<VerseId> decode(std::string_view text) {
  std::vector<VerseId> ids;
  std::size_t start = 0;
  while (true) {
    const std::size_t comma = text.find(',', start);
    const std::string_view piece = trim(text.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
    auto n = kv::parse_i64(piece);
    // The range is tested before narrowing: 4337970312 would otherwise wrap to 43003016 and could
    // pass as that verse.
    if (n && *n >= std::numeric_limits<VerseId>::min() && *n <= std::numeric_limits<VerseId>::max() &&
        canon::is_verse(static_cast<VerseId>(*n)))
      ids.push_back(static_cast<VerseId>(*n));
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  return ids;
}

static Result<std::vector<VerseId>> read_in(db::Connection& conn) {
  auto text = TRY(kv::read_kv_checked(conn, KEY));
  if (!text) return std::vector<VerseId>{};
  return decode(*text);
}

}  // namespace recent

Result<std::vector<VerseId>> Store::recent_visits() {
  return with_conn([](db::Connection& conn) { return recent::read_in(conn); });
}

Result<void> Store::record_visit(VerseId verse_id) {
  if (!canon::is_verse(verse_id))
    return Error::invalid_annotation(annotation::Problem::range_not_in_canon(verse_id, verse_id));
  // Read and write under one hold, and never write over a list that could not be read.
  return with_conn([&](db::Connection& conn) -> Result<void> {
    std::vector<VerseId> old = TRY(recent::read_in(conn));
    // The new verse takes one of the 20 places, so at most 19 older entries survive.
    std::vector<VerseId> list{verse_id};
    for (VerseId id : old) {
      if (list.size() == recent::MAX_ENTRIES) break;
      if (!position::same_chapter(id, verse_id)) list.push_back(id);
    }
    return kv::set_kv(conn, recent::KEY, recent::encode(list));
  });
}

}  // namespace ostrane::user
