/*
 * Builds verse ranges whose ends are checked against the canon, counts their verses, and cuts text
 * by Unicode scalar offsets. Both factories end in create, so its checks hold for whole chapters
 * too.
 */
#include "refs/verse_range.hpp"

#include <string>

#include "text/utf8.hpp"

namespace ostrane::refs {
namespace {

std::string range_text(VerseId a, VerseId b) { return std::to_string(a) + ".." + std::to_string(b); }

Error no_chapter(std::int64_t chapter, std::int64_t book) {
  return Error::invalid_reference("no chapter " + std::to_string(chapter) + " in book " + std::to_string(book));
}

// Checks one end of a range whose book is already known to be the same for both ends.
// The start check also covers the book being outside the canon.
std::optional<Error> check_end(VerseId id) {
  const std::int64_t b = book_part(id), c = chapter_part(id), v = verse_part(id);
  const auto count = canon::verse_count(b, c);
  if (!count) return no_chapter(c, b);
  if (v < 1 || v > *count) {
    return Error::invalid_reference("verse " + std::to_string(v) + " is outside 1..=" + std::to_string(*count));
  }
  return std::nullopt;
}

}  // namespace

Result<VerseRange> VerseRange::create(VerseId start, VerseId end) {
  // The book check comes first because check_end looks at one end at a time and relies on both
  // sharing a book.
  if (book_part(start) != book_part(end)) {
    return Error::invalid_reference("a range may not span books: " + range_text(start, end));
  }
  if (start > end) return Error::invalid_reference("range runs backwards: " + range_text(start, end));
  if (auto e = check_end(start)) return std::move(*e);
  if (auto e = check_end(end)) return std::move(*e);
  return VerseRange{start, end};
}

Result<VerseRange> VerseRange::whole_chapter(std::uint8_t book, std::uint16_t chapter) {
  const auto count = canon::verse_count(book, chapter);
  if (!count) return no_chapter(chapter, book);
  return create(make_verse_id(book, chapter, 1), make_verse_id(book, chapter, *count));
}

std::uint32_t VerseRange::len() const {
  const CanonBook* b = canon::book(book_part(start));
  if (b == nullptr) return 0;
  std::int64_t c = chapter_part(start), v = verse_part(start);
  // Ranges can be built without create, so the start is checked here before it indexes the verse
  // table.
  if (c < 1 || c > b->chapter_count() || v < 1 || v > b->verses[static_cast<std::size_t>(c - 1)]) return 0;
  std::uint32_t n = 0;
  // Counts by stepping through real verses, since subtracting ids would count the gaps between
  // chapters. From the second-last verse of one chapter to verse 2 of the next is 4. An end before
  // start gives 0, and an end in a later book stops the walk at the last chapter.
  while (make_verse_id(b->number, c, v) <= end) {
    ++n;
    if (++v > b->verses[static_cast<std::size_t>(c - 1)]) {
      v = 1;
      if (++c > b->chapter_count()) break;
    }
  }
  return n;
}

std::optional<std::string_view> slice_usv(std::string_view text, std::uint32_t start, std::uint32_t end) {
  if (end < start) return std::nullopt;
  std::size_t pos = 0;
  // Moves pos over n scalar values, and fails when the text ends or stops being valid UTF-8 first.
  auto skip = [&](std::uint32_t n) {
    for (std::uint32_t i = 0; i < n; ++i) {
      if (pos >= text.size() || !text::decode_next(text, pos)) return false;
    }
    return true;
  };
  if (!skip(start)) return std::nullopt;
  const std::size_t from = pos;
  // pos carries on from the first skip, so only the difference remains: offsets 2 to 5 skip 2 and
  // then 3. Equal offsets give an empty view, not none.
  if (!skip(end - start)) return std::nullopt;
  return text.substr(from, pos - from);
}

}  // namespace ostrane::refs
