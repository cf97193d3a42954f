/*
 * Writes verse ranges as reference text. format picks the shortest form that fits the range, with
 * label and dash supplying the parts that depend on the style; format_chapter builds a
 * whole-chapter range and passes it to format.
 */
#include "refs/format.hpp"

#include <string>

namespace ostrane::refs::format {
namespace {

std::string label(const CanonBook& book, RefStyle style) {
  switch (style) {
    case RefStyle::Full: return std::string(book.ref_name);
    case RefStyle::Short: return std::string(book.abbrev);
    case RefStyle::Compact: break;
  }
  // The first letter may follow a digit: "1jn" keeps its 1 and becomes "1Jn".
  std::string s(book.slug);
  for (char& ch : s) {
    if (ch >= 'a' && ch <= 'z') {
      ch = static_cast<char>(ch - 'a' + 'A');
      break;
    }
  }
  return s;
}

const char* dash(RefStyle style) { return style == RefStyle::Compact ? "-" : "\xE2\x80\x93"; }

}  // namespace

std::optional<std::string> format(const VerseRange& range, RefStyle style) {
  const std::int64_t b = book_part(range.start);
  if (b != book_part(range.end)) return std::nullopt;
  const CanonBook* book = canon::book(b);
  if (book == nullptr) return std::nullopt;

  const std::int64_t sc = chapter_part(range.start), sv = verse_part(range.start);
  const std::int64_t ec = chapter_part(range.end), ev = verse_part(range.end);
  const std::string d = dash(style);
  std::string out = label(*book, style);
  out += ' ';
  out += std::to_string(sc);

  const auto end_count = canon::verse_count(b, ec);
  // Tested before the verse forms so that whole chapters lose their verse numbers: Psalm 117:1-2
  // covers both verses and gives "Psalm 117". An end chapter outside the canon has no count and
  // falls through to the forms with verses.
  if (sv == 1 && end_count && ev == *end_count) {
    if (sc != ec) out += d + std::to_string(ec);
  } else if (range.start == range.end) {
    out += ':' + std::to_string(sv);
  } else if (sc == ec) {
    out += ':' + std::to_string(sv) + d + std::to_string(ev);
  } else {
    out += ':' + std::to_string(sv) + d + std::to_string(ec) + ':' + std::to_string(ev);
  }
  return out;
}

std::optional<std::string> format_chapter(std::int64_t book, std::int64_t chapter, RefStyle style) {
  const auto count = canon::verse_count(book, chapter);
  if (!count) return std::nullopt;
  auto range = VerseRange::create(make_verse_id(book, chapter, 1), make_verse_id(book, chapter, *count));
  if (!range) return std::nullopt;
  return format(*range, style);
}

}  // namespace ostrane::refs::format
