/*
 * Converts number text to doubles and back. Reading relies on from_chars and scans the characters
 * itself only when that reports an error, to tell a value too large from one too small. Writing
 * takes the shortest round-trip digits and their exponent from one helper, and the two append
 * functions then differ only in where they put the point and whether they may use an exponent.
 * Both deal with sign and zero first, since the helper expects a finite, non-zero value.
 */
#include "json/number_text.hpp"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <system_error>

namespace ostrane::json {

std::optional<double> parse_decimal_text(std::string_view text) {
  double d = 0;
  const auto r = std::from_chars(text.data(), text.data() + text.size(), d);
  if (r.ec == std::errc()) return d;
  // Out of range: decide between overflow and underflow from the decimal magnitude.
  const bool negative = !text.empty() && text[0] == '-';
  std::size_t i = negative ? 1 : 0;
  std::int64_t magnitude = 0;  // decimal exponent of the first non-zero digit
  bool seen_nonzero = false;
  std::int64_t int_digits = 0;
  std::int64_t frac_pos = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    if (seen_nonzero) ++int_digits;
    else if (text[i] != '0') { seen_nonzero = true; int_digits = 1; }
  }
  // Leading zeros are not counted, so 0012 has two integer digits and magnitude 1. For 0.004 the
  // fraction loop sets -3 instead.
  if (seen_nonzero) magnitude = int_digits - 1;
  if (i < text.size() && text[i] == '.') {
    for (++i; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
      ++frac_pos;
      if (!seen_nonzero && text[i] != '0') { seen_nonzero = true; magnitude = -frac_pos; }
    }
  }
  if (!seen_nonzero) return negative ? -0.0 : 0.0;
  std::int64_t exp = 0;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    bool exp_negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) exp_negative = text[i++] == '-';
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
      // Further digits are dropped once exp reaches 1000000000, so a very long exponent cannot
      // overflow the 64-bit value, yet stays huge enough to settle the test below.
      if (exp < 1000000000) exp = exp * 10 + (text[i] - '0');
    }
    if (exp_negative) exp = -exp;
  }
  // 1e400 gives 0 + 400, which is too large, so none. 0.001e-400 gives -3 - 400, which reads as
  // zero.
  if (magnitude + exp >= 0) return std::nullopt;
  return negative ? -0.0 : 0.0;
}

namespace {

// Shortest round-trip digits of |v| (v finite, non-zero) and the decimal exponent of the first.
struct Shortest {
  char digits[24];
  int len = 0;
  int exp10 = 0;
};

// Splits the scientific text of to_chars: 1.5e-07 becomes digits "15", len 2 and exp10 -7. The
// digits are not null-terminated, so callers must use len.
Shortest shortest(double v) {
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, std::fabs(v), std::chars_format::scientific);
  Shortest s;
  const char* p = buf;
  for (; p < r.ptr && *p != 'e'; ++p) {
    if (*p != '.') s.digits[s.len++] = *p;
  }
  int exp = 0;
  bool neg = false;
  if (p < r.ptr) ++p;  // 'e'
  if (p < r.ptr && (*p == '+' || *p == '-')) neg = *p++ == '-';
  for (; p < r.ptr; ++p) exp = exp * 10 + (*p - '0');
  s.exp10 = neg ? -exp : exp;
  return s;
}

}  // namespace

void append_float_json(std::string& out, double v) {
  // signbit also sees the sign of negative zero, which a test v < 0 would miss, so -0.0 is written
  // "-0.0".
  if (std::signbit(v)) out += '-';
  if (v == 0) {
    out += "0.0";
    return;
  }
  const Shortest s = shortest(v);
  const int length = s.len;
  const int kk = s.exp10 + 1;  // 10^(kk-1) <= |v| < 10^kk
  const int k = kk - length;
  // 1500 has digits "15" and kk 4, so two zeros are added. 1e16 has kk 17 and falls through to
  // exponent form.
  if (k >= 0 && kk <= 16) {
    out.append(s.digits, length);
    out.append(static_cast<std::size_t>(kk - length), '0');
    out += ".0";
  } else if (kk > 0 && kk <= 16) {
    out.append(s.digits, kk);
    out += '.';
    out.append(s.digits + kk, length - kk);
  } else if (kk > -5 && kk <= 0) {
    out += "0.";
    out.append(static_cast<std::size_t>(-kk), '0');
    out.append(s.digits, length);
  } else {
    out += s.digits[0];
    if (length > 1) {
      out += '.';
      out.append(s.digits + 1, length - 1);
    }
    out += 'e';
    out += std::to_string(kk - 1);
  }
}

void append_float_plain(std::string& out, double v) {
  if (std::signbit(v)) out += '-';
  if (v == 0) {
    out += "0.0";
    return;
  }
  const Shortest s = shortest(v);
  const int length = s.len;
  const int kk = s.exp10 + 1;
  // The same placement without the limits on kk, so the number of padding zeros grows with the
  // exponent.
  if (kk <= 0) {
    out += "0.";
    out.append(static_cast<std::size_t>(-kk), '0');
    out.append(s.digits, length);
  } else if (kk >= length) {
    out.append(s.digits, length);
    out.append(static_cast<std::size_t>(kk - length), '0');
    out += ".0";
  } else {
    out.append(s.digits, kk);
    out += '.';
    out.append(s.digits + kk, length - kk);
  }
}

}  // namespace ostrane::json
