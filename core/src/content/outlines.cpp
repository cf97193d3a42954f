/*
 * Reads a book's outline as a flat list in stored order; entries name their parent by id, and no
 * tree is built here.
 */
#include "content/outlines.hpp"

#include <string>

namespace ostrane::content::outlines {

Result<std::vector<model::OutlineEntry>> get_outline(db::Connection& conn, std::uint8_t book) {
  // Separates a bad book number, which is an error, from a known book without outline rows, which
  // gives an empty list.
  if (canon::book(book) == nullptr) return Error::invalid("no book " + std::to_string(book));
  db::Statement st = TRY(conn.prepare(
      "SELECT id, parent_id, level, marker, title, range_text, start_verse_id, end_verse_id FROM outline_entries WHERE book_id = ?1 ORDER BY ord"));
  TRY(st.bind_int(1, book));
  std::vector<model::OutlineEntry> out;
  while (TRY(st.step())) {
    model::OutlineEntry e;
    e.id = TRY(st.column_int(0));
    e.parent_id = TRY(st.column_opt_int(1));
    e.level = static_cast<std::uint8_t>(TRY(st.column_int(2)));
    e.marker = TRY(st.column_text(3));
    e.title = TRY(st.column_text(4));
    e.range_text = TRY(st.column_text(5));
    // A NULL start or end leaves that field as OutlineEntry initialised it.
    if (auto v = TRY(st.column_opt_int(6))) e.start_verse_id = static_cast<VerseId>(*v);
    if (auto v = TRY(st.column_opt_int(7))) e.end_verse_id = static_cast<VerseId>(*v);
    out.push_back(std::move(e));
  }
  return out;
}

}  // namespace ostrane::content::outlines
