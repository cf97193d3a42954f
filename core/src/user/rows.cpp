/*
 * Turns the current row of a highlights or notes query into a struct, and that struct into the
 * record for the front end. from_row reads column by column and returns the first error, so a
 * half-filled row never gets out. The helpers in rows check the range before they narrow SQLite's
 * 64-bit integers. The anchor, body and to_contract methods need no statement, as they work on the
 * copied fields alone.
 */
#include "user/rows.hpp"

#include <limits>

#include "user/notes.hpp"

namespace ostrane::user {

namespace rows {

Result<VerseId> read_verse_id(const db::Statement& st, int col) {
  const std::int64_t v = TRY(st.column_int(col));
  // A plain cast would turn 4294967297 into 1 and point the row at a different id.
  if (v < std::numeric_limits<VerseId>::min() || v > std::numeric_limits<VerseId>::max())
    return Error::sqlite("column " + std::to_string(col) + " holds " + std::to_string(v) +
                         ", outside the signed 32-bit range of a verse id");
  return static_cast<VerseId>(v);
}

Result<std::optional<std::uint32_t>> read_opt_u32(const db::Statement& st, int col) {
  const std::optional<std::int64_t> v = TRY(st.column_opt_int(col));
  if (!v) return std::optional<std::uint32_t>{};
  // The comparison is done in signed 64 bits, so both ends are exact: -1 and 4294967296 fail, 0
  // and 4294967295 pass.
  if (*v < 0 || *v > std::numeric_limits<std::uint32_t>::max())
    return Error::sqlite("column " + std::to_string(col) + " holds " + std::to_string(*v) +
                         ", outside the unsigned 32-bit range of an offset");
  return std::optional<std::uint32_t>(static_cast<std::uint32_t>(*v));
}

Result<std::optional<std::vector<unsigned char>>> read_opt_blob(const db::Statement& st, int col) {
  // NULL is told apart from an empty blob here. A column index out of range skips the type lookup
  // and is left for column_blob to answer.
  if (col >= 0 && col < st.column_count() && st.column_type(col) == db::ColumnType::Null)
    return std::optional<std::vector<unsigned char>>{};
  return std::optional<std::vector<unsigned char>>(TRY(st.column_blob(col)));
}

// Any number other than 0 reads as true, so 2 means the same as 1.
Result<bool> read_flag(const db::Statement& st, int col) { return TRY(st.column_int(col)) != 0; }

}  // namespace rows

namespace {
Anchor make_anchor(VerseId verse, const std::string& quote, const std::string& digest,
                   std::optional<std::uint32_t> start, std::optional<std::uint32_t> end) {
  Anchor a{verse, quote, digest, std::nullopt};
  // A row with only one offset set gets no span, just like a row with neither.
  if (start && end) a.span = Span{*start, *end};
  return a;
}
}  // namespace

// The positions follow COLUMNS. Adding or moving a column there means renumbering here, since
// nothing ties the two together at compile time.
Result<HighlightRow> HighlightRow::from_row(const db::Statement& st) {
  HighlightRow r;
  r.id = TRY(st.column_text(0));
  r.verse_id = TRY(rows::read_verse_id(st, 1));
  r.quote = TRY(st.column_text(2));
  r.content_sha256 = TRY(st.column_text(3));
  r.start_offset = TRY(rows::read_opt_u32(st, 4));
  r.end_offset = TRY(rows::read_opt_u32(st, 5));
  r.color = TRY(st.column_text(6));
  r.stale = TRY(rows::read_flag(st, 7));
  r.created_at = TRY(st.column_int(8));
  r.updated_at = TRY(st.column_int(9));
  r.deleted_at = TRY(st.column_opt_int(10));
  r.device_id = TRY(st.column_text(11));
  r.content_version = TRY(st.column_text(12));
  return r;
}

Anchor HighlightRow::anchor() const { return make_anchor(verse_id, quote, content_sha256, start_offset, end_offset); }

model::Highlight HighlightRow::to_contract() const {
  // Only the presence of deleted_at goes out, as a flag; its time is left behind.
  return model::Highlight{id, anchor(), color, updated_at, deleted_at.has_value(), stale};
}

// Positions 0 to 5 match HighlightRow, but the body fields take 6 to 9 and push stale to 10, so
// later indexes differ between the two functions.
Result<NoteRow> NoteRow::from_row(const db::Statement& st) {
  NoteRow r;
  r.id = TRY(st.column_text(0));
  r.verse_id = TRY(rows::read_verse_id(st, 1));
  r.quote = TRY(st.column_text(2));
  r.content_sha256 = TRY(st.column_text(3));
  r.start_offset = TRY(rows::read_opt_u32(st, 4));
  r.end_offset = TRY(rows::read_opt_u32(st, 5));
  r.body_kind = TRY(st.column_text(6));
  r.body_text = TRY(st.column_text(7));
  r.body_blob = TRY(rows::read_opt_blob(st, 8));
  r.body_mime = TRY(st.column_opt_text(9));
  r.stale = TRY(rows::read_flag(st, 10));
  r.created_at = TRY(st.column_int(11));
  r.updated_at = TRY(st.column_int(12));
  r.deleted_at = TRY(st.column_opt_int(13));
  r.device_id = TRY(st.column_text(14));
  r.content_version = TRY(st.column_text(15));
  r.scope = TRY(st.column_text(16));
  return r;
}

Anchor NoteRow::anchor() const { return make_anchor(verse_id, quote, content_sha256, start_offset, end_offset); }

model::NoteBody NoteRow::body() const {
  return notes::body_from_columns(notes::BodyColumns{body_kind, body_text, body_blob, body_mime});
}

model::Note NoteRow::to_contract() const {
  model::NoteAnchor where;
  // Narrowed as the record's widths are; the schema keeps chapter and book ids in shape.
  const auto book = static_cast<std::uint8_t>(verse_id / 1'000'000);
  // For a chapter note, 43003016 / 1'000 is 43003, and taking off 43 * 1'000 leaves chapter 3. The
  // verse digits play no part in either of the first two cases.
  if (scope == "book") {
    where.variant = model::NoteAnchor::Book{book};
  } else if (scope == "chapter") {
    where.variant = model::NoteAnchor::Chapter{book, static_cast<std::uint16_t>(verse_id / 1'000 - (verse_id / 1'000'000) * 1'000)};
  } else {
    where.variant = model::NoteAnchor::Verse{anchor()};
  }
  return model::Note{id, std::move(where), body(), updated_at, deleted_at.has_value(), stale};
}

}  // namespace ostrane::user
