/*
 * Matches a typed book name against the 66 canon books. Comparisons work on normalised text, so
 * case, spaces and punctuation do not count; the canon's names are normalised once into a table
 * whose index matches canon::BOOKS. resolve tries exact names, then aliases, then prefixes, and
 * stops at the first step that finds something. nearest is separate: it tolerates typing errors by
 * edit distance and answers only when one book is strictly closest.
 */
#include "refs/abbrev.hpp"

#include <algorithm>
#include <array>

#include "ostrane/canon.hpp"
#include "refs/unicode.hpp"

namespace ostrane::refs::abbrev {
namespace {

// Keys are compared directly with normalised input, so they must be written in normal form: lower
// case, no spaces or punctuation.
struct Alias {
  std::string_view key;
  std::uint8_t book;
};
constexpr Alias ALIASES[] = {
    {"dt", 5},  {"pss", 19}, {"sos", 22}, {"songs", 22}, {"songofsongs", 22}, {"canticles", 22},
    {"mt", 40}, {"mk", 41},  {"lk", 42},  {"jn", 43},    {"tts", 56},         {"jde", 65},
};

// Normalised name fields of one book, in the order the exact step compares them.
struct Names {
  std::string slug, abbrev, ref_name, name;
};

// The table is static, so its normal forms are computed once.
const std::array<Names, 66>& names() {
  static const std::array<Names, 66> table = [] {
    std::array<Names, 66> t;
    for (std::size_t i = 0; i < 66; ++i) {
      const CanonBook& b = canon::BOOKS[i];
      t[i] = {normalize(b.slug), normalize(b.abbrev), normalize(b.ref_name), normalize(b.name)};
    }
    return t;
  }();
  return table;
}

std::u32string scalars(std::string_view s) {
  std::u32string out;
  for (std::size_t pos = 0; pos < s.size();) out += unicode::next_scalar(s, pos);
  return out;
}

// Counts insertions, deletions, substitutions and swaps of adjacent characters as 1 each. For
// "jhon" and "john" the swap is found at i = 3, j = 3, where prev2[1] + 1 = 1.
std::uint32_t osa(const std::u32string& a, const std::u32string& b) {
  const std::size_t m = b.size();
  // Three rolling rows: the transposition looks two rows back.
  std::vector<std::uint32_t> prev2(m + 1), prev(m + 1), cur(m + 1);
  for (std::size_t j = 0; j <= m; ++j) prev[j] = static_cast<std::uint32_t>(j);
  for (std::size_t i = 1; i <= a.size(); ++i) {
    cur[0] = static_cast<std::uint32_t>(i);
    for (std::size_t j = 1; j <= m; ++j) {
      const std::uint32_t cost = a[i - 1] == b[j - 1] ? 0 : 1;
      std::uint32_t d = std::min({prev[j] + 1, cur[j - 1] + 1, prev[j - 1] + cost});
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) d = std::min(d, prev2[j - 2] + 1);
      cur[j] = d;
    }
    // After both swaps prev2 and prev hold the last two rows, and cur holds the oldest, which the
    // next pass overwrites. The result is therefore in prev, also when a is empty.
    std::swap(prev2, prev);
    std::swap(prev, cur);
  }
  return prev[m];
}

}  // namespace

std::string normalize(std::string_view text) {
  std::string out;
  for (std::size_t pos = 0; pos < text.size();) {
    const char32_t c = unicode::next_scalar(text, pos);  // U+FFFD for a bad byte: not alphanumeric
    if (unicode::is_alphabetic(c) || unicode::is_numeric(c)) unicode::append_lower(out, c);
  }
  return out;
}

std::vector<std::uint8_t> resolve(std::string_view key_text) {
  const std::string key = normalize(key_text);
  // An empty key would be a prefix of every name and so return all the books.
  if (key.empty()) return {};
  const auto& t = names();
  for (std::size_t i = 0; i < 66; ++i) {
    const Names& n = t[i];
    if (key == n.slug || key == n.abbrev || key == n.ref_name || key == n.name) return {canon::BOOKS[i].number};
  }
  for (const Alias& a : ALIASES) {
    if (key == a.key) return {a.book};
  }
  std::vector<std::uint8_t> out;
  auto starts = [&](const std::string& field) { return std::string_view(field).starts_with(key); };
  for (std::size_t i = 0; i < 66; ++i) {
    const Names& n = t[i];
    if (starts(n.name) || starts(n.ref_name) || starts(n.slug) || starts(n.abbrev)) out.push_back(canon::BOOKS[i].number);
  }
  return out;
}

std::optional<std::uint8_t> nearest(std::string_view key_text) {
  const std::u32string key = scalars(normalize(key_text));
  if (key.size() < 3) return std::nullopt;
  const std::uint32_t limit = key.size() <= 4 ? 1 : 2;
  const auto& t = names();
  std::optional<std::uint8_t> best;
  std::uint32_t best_distance = 0;
  bool tie = false;
  for (std::size_t i = 0; i < 66; ++i) {
    // One past the limit means out of reach. The smaller of the two field distances counts, so a
    // book whose name and refName are equally close does not tie with itself.
    std::uint32_t d = limit + 1;
    for (const std::string* field : {&t[i].name, &t[i].ref_name}) {
      const std::u32string f = scalars(*field);
      // The distance is at least the difference in length; skip tables that cannot come in reach.
      const std::size_t diff = f.size() > key.size() ? f.size() - key.size() : key.size() - f.size();
      if (diff > limit) continue;
      d = std::min(d, osa(key, f));
    }
    if (d > limit) continue;
    // A strictly closer book clears an earlier tie: distances 2, 2, 1 give the third book, while
    // 1, 1 gives none.
    if (!best || d < best_distance) {
      best = canon::BOOKS[i].number;
      best_distance = d;
      tie = false;
    } else if (d == best_distance) {
      tie = true;
    }
  }
  if (tie) return std::nullopt;
  return best;
}

std::uint32_t osa_distance(std::string_view a, std::string_view b) { return osa(scalars(a), scalars(b)); }

}  // namespace ostrane::refs::abbrev
