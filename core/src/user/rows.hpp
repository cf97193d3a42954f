#pragma once
// Whole rows of the highlights and notes tables, one field per column in column order. COLUMNS
// goes in place of the column list of every query that reads whole rows; from_row reads the
// columns by position, strictly (a NULL or a number where text is read fails the row).
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "db/sqlite.hpp"
#include "model/annotation_records.hpp"
#include "ostrane/canon.hpp"
#include "ostrane/result.hpp"
#include "refs/verse_range.hpp"

namespace ostrane::user {

struct HighlightRow {
  static constexpr const char* COLUMNS =
      "id, verse_id, quote, content_sha256, start_offset, end_offset, color, stale, created_at, updated_at, "
      "deleted_at, device_id, content_version";

  std::string id;
  VerseId verse_id = 0;
  std::string quote;
  std::string content_sha256;
  std::optional<std::uint32_t> start_offset;
  std::optional<std::uint32_t> end_offset;
  std::string color;
  bool stale = false;
  std::int64_t created_at = 0;
  std::int64_t updated_at = 0;
  std::optional<std::int64_t> deleted_at;
  std::string device_id;
  std::string content_version;

  // Columns 0..12 of the statement's current row.
  static Result<HighlightRow> from_row(const db::Statement& st);
  // verse_id, quote, content_sha256 and the span when both offsets are set.
  Anchor anchor() const;
  // The record the front end sees; created_at, device_id and content_version stay here.
  model::Highlight to_contract() const;
};

struct NoteRow {
  static constexpr const char* COLUMNS =
      "id, verse_id, quote, content_sha256, start_offset, end_offset, body_kind, body_text, body_blob, body_mime, "
      "stale, created_at, updated_at, deleted_at, device_id, content_version, scope";

  std::string id;
  VerseId verse_id = 0;
  std::string quote;
  std::string content_sha256;
  std::optional<std::uint32_t> start_offset;
  std::optional<std::uint32_t> end_offset;
  std::string body_kind;
  std::string body_text;
  std::optional<std::vector<unsigned char>> body_blob;
  std::optional<std::string> body_mime;
  bool stale = false;
  std::int64_t created_at = 0;
  std::int64_t updated_at = 0;
  std::optional<std::int64_t> deleted_at;
  std::string device_id;
  std::string content_version;
  std::string scope;

  // Columns 0..16 of the statement's current row.
  static Result<NoteRow> from_row(const db::Statement& st);
  Anchor anchor() const;
  // notes::body_from_columns of the four body fields.
  model::NoteBody body() const;
  // The anchor by the stored scope ("book", "chapter", anything else a verse note).
  model::Note to_contract() const;
};

namespace rows {
// Strict reads of the narrower column types.
Result<VerseId> read_verse_id(const db::Statement& st, int col);
Result<std::optional<std::uint32_t>> read_opt_u32(const db::Statement& st, int col);
Result<std::optional<std::vector<unsigned char>>> read_opt_blob(const db::Statement& st, int col);
Result<bool> read_flag(const db::Statement& st, int col);
}  // namespace rows

}  // namespace ostrane::user
