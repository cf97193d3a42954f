/*
 * Reads verse text by id from the content database, one query per call under the reader's lock.
 * read_verse_text keeps a missing verse apart from a failed read; verse_text turns both into none
 * and remembers the first error.
 */
#include "facade/content_verses.hpp"

namespace ostrane::facade {

Result<std::optional<std::string>> ContentVerses::read_verse_text(VerseId id) const {
  // Declared before the statement, so the statement is destroyed while the lock is still held.
  std::lock_guard<std::mutex> lock(reader_->lock);
  auto stmt = TRY(reader_->conn.prepare("SELECT text FROM verses WHERE id = ?1"));
  TRY(stmt.bind_int(1, id));
  if (!TRY(stmt.step())) return std::optional<std::string>();
  return std::optional<std::string>(TRY(stmt.column_text(0)));
}

std::optional<std::string> ContentVerses::verse_text(VerseId id) const {
  auto text = read_verse_text(id);
  if (!text) {
    // Later errors do not replace the first one.
    if (!failure_) failure_ = std::move(text).error();
    return std::nullopt;
  }
  return std::move(text).value();
}

}  // namespace ostrane::facade
