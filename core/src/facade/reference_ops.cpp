// The operations over references: they need no part and take no lock.
#include "ostrane/core.hpp"
#include "refs/parse.hpp"

namespace ostrane {

std::optional<refs::JumpResult> OstraneCore::parse_reference(std::string_view input) const {
  return refs::parse::parse_jump(input);
}

Result<std::optional<std::string>> OstraneCore::format_reference(VerseId start, VerseId end, RefStyle style) const {
  const auto range = TRY(VerseRange::create(start, end));
  return refs::format::format(range, style);
}

std::optional<std::string> OstraneCore::format_chapter(std::uint8_t book, std::uint16_t chapter, RefStyle style) const {
  return refs::format::format_chapter(book, chapter, style);
}

}  // namespace ostrane
