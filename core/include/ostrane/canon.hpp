#pragma once
// Verse identifiers and the compiled-in canon table.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace ostrane {

// book * 1'000'000 + chapter * 1'000 + verse; verse 0 names a whole chapter, chapter 0 a whole book.
using VerseId = std::int32_t;

// Parts of an id; divisions truncate toward zero, so negative ids give negative or odd parts
// that no canon test accepts.
constexpr std::int64_t book_part(VerseId id) { return id / 1'000'000; }
constexpr std::int64_t chapter_part(VerseId id) { return (id / 1'000) % 1'000; }
constexpr std::int64_t verse_part(VerseId id) { return id % 1'000; }
constexpr VerseId make_verse_id(std::int64_t book, std::int64_t chapter, std::int64_t verse) {
  return static_cast<VerseId>(book * 1'000'000 + chapter * 1'000 + verse);
}
// The content database's chapter key.
constexpr std::int64_t chapter_key(std::int64_t book, std::int64_t chapter) { return book * 1'000 + chapter; }

struct CanonBook {
  std::uint8_t number;
  std::string_view name;
  std::string_view ref_name;
  std::string_view slug;
  std::string_view abbrev;
  std::span<const std::uint16_t> verses;  // one count per chapter

  std::uint16_t chapter_count() const { return static_cast<std::uint16_t>(verses.size()); }
};

namespace canon {

extern const std::array<CanonBook, 66> BOOKS;
// Ascending, so membership is a binary search.
extern const std::array<VerseId, 16> OMITTED;

// Lookups take wide integers so that parts of a stored id are never truncated into range.
const CanonBook* book(std::int64_t number);
std::optional<std::uint16_t> verse_count(std::int64_t book, std::int64_t chapter);
bool is_omitted(VerseId id);
// Whether the id names a verse of the canon (not a chapter or book id).
bool is_verse(VerseId id);

}  // namespace canon
}  // namespace ostrane
