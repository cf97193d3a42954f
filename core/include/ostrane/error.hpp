#pragma once
// The engine's one error type. Only the rendered message leaves the engine.
#include <cstdint>
#include <optional>
#include <string>

#include "ostrane/problem.hpp"

namespace ostrane {

using user::annotation::Problem;

class Error {
 public:
  enum class Kind : std::uint8_t {
    Io,
    Sqlite,
    Json,
    InvalidReference,
    OffsetMismatch,
    SchemaTooNew,
    SchemaInvalid,
    TooManyTerms,
    Invalid,
    InvalidAnnotation,
    NotFound,
    CanonMismatch,
    TextShape,
    PartMissing,
    Refused,
  };

  // Paths the page may not use and files that are not read; each renders a sentence of its own.
  enum class Refusal : std::uint8_t {
    NotChosenSave,
    NotChosenOpen,
    NotChosenFolder,
    OwnFile,
    NotRegular,
    TooLarge,
    SyncInDataFolder,
    SyncInContentFolder,
  };

  // The library errors carry their own wording (errno text, SQLite's message, the JSON reader's).
  static Error io(std::string detail);
  static Error io_errno(int errnum);
  static Error sqlite(std::string detail);
  static Error json(std::string detail);
  static Error invalid_reference(std::string text);
  static Error offset_mismatch(VerseId verse);
  static Error schema_too_new(std::int64_t found, std::int64_t understood);
  static Error schema_invalid(std::int64_t found);
  static Error too_many_terms(std::size_t terms, std::size_t limit);
  static Error invalid(std::string text);
  static Error invalid_annotation(Problem problem);
  static Error not_found(std::string text);
  static Error canon_mismatch(std::string text);
  static Error text_shape(std::string place, std::string detail);
  static Error part_missing(std::string operation, std::string part);
  // `shown` is the path as the user sees it; TooLarge also names the limit in bytes.
  static Error refused(Refusal why, std::string shown, std::uint64_t limit = 0);

  Error(Problem problem) : Error(invalid_annotation(std::move(problem))) {}

  Kind kind() const { return kind_; }
  // The refusal of Kind::Refused, else none.
  std::optional<Refusal> refusal() const {
    if (kind_ != Kind::Refused) return std::nullopt;
    return static_cast<Refusal>(n1_);
  }
  // The message with its placeholders filled, one line, no trailing newline.
  std::string message() const;
  // The carried problem of InvalidAnnotation, else null.
  const Problem* problem() const { return problem_ ? &*problem_ : nullptr; }
  // The first carried text (the detail of Io/Sqlite/Json, the text of the text-carrying variants).
  const std::string& detail() const { return text1_; }

 private:
  explicit Error(Kind kind) : kind_(kind) {}
  Kind kind_;
  std::string text1_, text2_;
  std::int64_t n1_ = 0, n2_ = 0;
  std::optional<Problem> problem_;
};

}  // namespace ostrane
