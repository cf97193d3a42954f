/*
 * Builds order keys that sort between two neighbours, so an item can be placed without renumbering
 * the others. between checks its bounds, then handles an open side through after or before and
 * otherwise walks both keys digit by digit.
 */
#include "user/rank.hpp"

namespace ostrane::user::rank {

namespace {
char digit(int v) { return ALPHABET[static_cast<std::size_t>(v)]; }
}  // namespace

std::optional<int> value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'z') return c - 'a' + 10;
  return std::nullopt;
}

bool is_valid(std::string_view key) {
  if (key.empty() || key.back() == '0') return false;
  for (char c : key)
    if (!value(c)) return false;
  return true;
}

std::string after(std::string_view key) {
  std::string out(key);
  const int d = *value(out.back());
  if (d == 35) {
    out.push_back('m');
  } else {
    // Halfway to 36, which is always above d: "a" (10) gives 23, "n".
    out.back() = digit((d + 36) / 2);
  }
  return out;
}

// A loop rather than a recursion over leading zeros: keys arrive from peer files and may be long.
std::string before(std::string_view key) {
  std::string out;
  for (char c : key) {
    const int d = *value(c);
    if (d > 1) {
      out.push_back(digit(d / 2));
      return out;
    }
    if (d == 1) {
      // Nothing fits between 0 and 1, so the key goes one digit deeper: "01" gives "00m".
      out += "0m";
      return out;
    }
    out.push_back('0');
  }
  // Not reached: a valid key has a digit other than 0.
  out += "m";
  return out;
}

std::string between(std::optional<std::string_view> lower, std::optional<std::string_view> upper) {
  if (lower && !is_valid(*lower)) lower.reset();
  if (upper && !is_valid(*upper)) upper.reset();
  if (!lower && !upper) return "m";
  if (!upper) return after(*lower);
  if (!lower) return before(*upper);
  const std::string_view lo = *lower, hi = *upper;
  // Equal or reversed bounds leave no room, so upper is ignored.
  if (!(lo < hi)) return after(lo);

  std::string out;
  for (std::size_t i = 0;; ++i) {
    const int a = i < lo.size() ? *value(lo[i]) : 0;
    const int b = i < hi.size() ? *value(hi[i]) : 36;
    if (a == b) {
      out.push_back(digit(a));
      continue;
    }
    if (b >= a + 2) {
      out.push_back(digit((a + b) / 2));
      return out;
    }
    // b == a + 1
    out.push_back(digit(a));
    // Adjacent digits: the rest of lower must still be exceeded, so "az" and "b" give "azm", while
    // "a" and "b" give "am".
    if (i + 1 < lo.size()) {
      out += after(lo.substr(i + 1));
    } else {
      out.push_back('m');
    }
    return out;
  }
}

}  // namespace ostrane::user::rank
