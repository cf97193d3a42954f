/*
 * Steps through a range verse by verse, staying in the start's book, and takes each chapter's
 * length from the canon.
 */
#include "facade/verse_walk.hpp"

namespace ostrane::facade {

std::vector<VerseId> range_verse_ids(const VerseRange& range) {
  std::vector<VerseId> ids;
  const std::int64_t book = book_part(range.start);
  std::int64_t chapter = chapter_part(range.start);
  std::int64_t verse = verse_part(range.start);
  while (true) {
    const auto count = canon::verse_count(book, chapter);
    if (!count) break;  // past the book's last chapter: the range cannot reach further
    const VerseId id = make_verse_id(book, chapter, verse);
    if (id > range.end) break;
    ids.push_back(id);
    if (id == range.end) break;
    // With a count of 16, verse 16 of chapter 3 is followed by 4:1.
    if (verse >= *count) {
      ++chapter;
      verse = 1;
    } else {
      ++verse;
    }
  }
  return ids;
}

}  // namespace ostrane::facade
