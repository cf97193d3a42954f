#pragma once
// The store's view of verse text, read through the facade's content reader.
#include <optional>
#include <string>

#include "ostrane/core.hpp"

namespace ostrane::facade {

class ContentVerses {
 public:
  explicit ContentVerses(ContentReader& reader) : reader_(&reader) {}

  // The verse's plain text; none when no row has that id. A database failure (or a value that
  // is not text) is an error, so a caller can tell a missing verse from a failed read.
  Result<std::optional<std::string>> read_verse_text(VerseId id) const;

  // The same with every failure read as none.
  std::optional<std::string> verse_text(VerseId id) const;

 private:
  ContentReader* reader_;
};

}  // namespace ostrane::facade
