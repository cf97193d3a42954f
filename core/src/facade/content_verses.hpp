#pragma once
// The store's view of verse text, read through the facade's content reader.
#include <optional>
#include <string>

#include "ostrane/core.hpp"
#include "user/anchors.hpp"

namespace ostrane::facade {

// A view of the content reader; it never outlives the call it was made for.
class ContentVerses final : public user::VerseText {
 public:
  explicit ContentVerses(ContentReader& reader) : reader_(&reader) {}

  // The verse's plain text; none when no row has that id. A database failure (or a value that
  // is not text) is an error, so a caller can tell a missing verse from a failed read.
  Result<std::optional<std::string>> read_verse_text(VerseId id) const;

  // The same with every failure read as none; the first failure is kept for failure().
  std::optional<std::string> verse_text(VerseId id) const override;

  // The first read that failed (rather than found no verse) through verse_text, if any.
  const std::optional<Error>& failure() const { return failure_; }
  std::optional<Error> read_failure() const override { return failure_; }

 private:
  ContentReader* reader_;
  mutable std::optional<Error> failure_;
};

}  // namespace ostrane::facade
