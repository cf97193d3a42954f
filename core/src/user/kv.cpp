/*
 * Reads, writes and deletes single rows of the kv table, and checks the text of numbers and
 * preference keys. The SQL stands only in the functions that take a connection; the Store forms
 * run those same functions inside with_conn, so both kinds behave alike. Numbers are kept as
 * decimal text and come back through parse_i64. check_pref_key touches no database: it gives
 * Store::set_pref the key to write under.
 */
#include "user/kv.hpp"

#include <limits>

namespace ostrane::user::kv {

std::optional<std::string> get_kv(db::Connection& conn, std::string_view key) {
  auto st = conn.prepare("SELECT value FROM kv WHERE key = ?1");
  if (!st || !st->bind_text(1, key)) return std::nullopt;
  auto row = st->step();
  if (!row || !*row) return std::nullopt;
  auto value = st->column_text(0);
  if (!value) return std::nullopt;
  return std::move(value).value();
}

Result<void> set_kv(db::Connection& conn, std::string_view key, std::string_view value) {
  db::Statement st = TRY(conn.prepare(
      "INSERT INTO kv (key, value) VALUES (?1, ?2) ON CONFLICT(key) DO UPDATE SET value = excluded.value"));
  TRY(st.bind_text(1, key));
  TRY(st.bind_text(2, value));
  return st.run();
}

Result<void> delete_kv(db::Connection& conn, std::string_view key) {
  db::Statement st = TRY(conn.prepare("DELETE FROM kv WHERE key = ?1"));
  TRY(st.bind_text(1, key));
  return st.run();
}

std::optional<std::int64_t> get_kv_i64(db::Connection& conn, std::string_view key) {
  auto text = get_kv(conn, key);
  if (!text) return std::nullopt;
  return parse_i64(*text);
}

Result<void> set_kv_i64(db::Connection& conn, std::string_view key, std::int64_t value) {
  return set_kv(conn, key, std::to_string(value));
}

std::optional<std::string> get_kv(Store& store, std::string_view key) {
  return store.with_conn([&](db::Connection& c) { return get_kv(c, key); });
}
Result<void> set_kv(Store& store, std::string_view key, std::string_view value) {
  return store.with_conn([&](db::Connection& c) { return set_kv(c, key, value); });
}
Result<void> delete_kv(Store& store, std::string_view key) {
  return store.with_conn([&](db::Connection& c) { return delete_kv(c, key); });
}
std::optional<std::int64_t> get_kv_i64(Store& store, std::string_view key) {
  return store.with_conn([&](db::Connection& c) { return get_kv_i64(c, key); });
}
Result<void> set_kv_i64(Store& store, std::string_view key, std::int64_t value) {
  return store.with_conn([&](db::Connection& c) { return set_kv_i64(c, key, value); });
}

std::optional<std::int64_t> parse_i64(std::string_view text) {
  std::size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  // Empty text and a lone sign both end here, since no digit follows.
  if (i == text.size()) return std::nullopt;
  // Accumulate towards the negative side, which holds the smallest value too.
  std::int64_t acc = 0;
  constexpr std::int64_t MIN = std::numeric_limits<std::int64_t>::min();
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (c < '0' || c > '9') return std::nullopt;
    const int d = c - '0';
    // Tests for overflow before it can happen. Division rounds towards zero, so the bound is
    // exact: with acc at -922337203685477580, a digit 8 gives a bound of -922337203685477580 and
    // passes, reaching MIN, while a 9 gives -922337203685477579 and is refused.
    if (acc < (MIN + d) / 10) return std::nullopt;
    acc = acc * 10 - d;
  }
  if (negative) return acc;
  // MIN has no positive counterpart, so 9223372036854775808 without a minus is refused here rather
  // than overflowing in the negation.
  if (acc == MIN) return std::nullopt;
  return -acc;
}

Result<std::string> check_pref_key(std::string_view key) {
  auto refuse = [&]() -> Result<std::string> { return Error::invalid_annotation(Problem::not_a_preference_key(std::string(key))); };
  // The limit counts the bare key; with the prefix the stored key may reach 69 bytes.
  if (key.empty() || key.size() > 64) return refuse();
  if (key[0] < 'a' || key[0] > 'z') return refuse();
  if (key.find("..") != std::string_view::npos) return refuse();
  for (char c : key) {
    const bool fine = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.';
    if (!fine) return refuse();
  }
  return "pref." + std::string(key);
}

}  // namespace ostrane::user::kv
