/*
 * Gathers what one typed line might mean: matching verses and their total, a reference or a
 * corrected one, books and topics. Text matching goes through verses::fts_query with prefix
 * matching on, so verses, total and topics share one expression. Database steps pass their errors
 * straight up, while a reference or book that cannot be read just leaves its part of the result
 * empty.
 */
#include "search/quick.hpp"

#include <optional>
#include <string>

#include "ostrane/canon.hpp"
#include "refs/abbrev.hpp"
#include "refs/format.hpp"
#include "refs/parse.hpp"
#include "refs/unicode.hpp"
#include "search/verses.hpp"
#include "text/utf8.hpp"

namespace ostrane::search::quick {
namespace {

// Returns a view into s, so the result lives no longer than the caller's text. Invalid bytes count
// as content: one stops the leading trim, and end moves past it in the second loop.
std::string_view trim_white_space(std::string_view s) {
  std::size_t begin = 0;
  while (begin < s.size()) {
    std::size_t pos = begin;
    const auto cp = text::decode_next(s, pos);
    if (!cp || !refs::unicode::is_white_space(*cp)) break;
    begin = pos;
  }
  std::size_t end = begin;
  std::size_t pos = begin;
  while (pos < s.size()) {
    const auto cp = text::decode_next(s, pos);
    if (!cp) {
      ++pos;
      end = pos;
      continue;
    }
    if (!refs::unicode::is_white_space(*cp)) end = pos;
  }
  return s.substr(begin, end - begin);
}

}  // namespace

Result<std::vector<model::TopicHit>> topic_hits(db::Connection& conn, std::string_view q, std::uint32_t limit) {
  const std::optional<std::string> expression = TRY(verses::fts_query(q, false));
  if (!expression) return std::vector<model::TopicHit>{};
  // The prefix test compares substr with ?3 and not LIKE, so a typed % or _ stays an ordinary
  // character. NOCASE folds ASCII letters only.
  db::Statement st = TRY(conn.prepare(
      "SELECT t.id, t.path FROM topics_fts JOIN topics t ON t.id = topics_fts.rowid WHERE topics_fts MATCH ?1 "
      "ORDER BY CASE WHEN t.path = ?3 COLLATE NOCASE THEN 0 WHEN substr(t.path, 1, length(?3)) = ?3 COLLATE NOCASE THEN 1 ELSE 2 END, t.path "
      "LIMIT ?2"));
  TRY(st.bind_text(1, *expression));
  TRY(st.bind_int(2, limit));
  // The raw typed text ranks the paths while the expression selects them, so it is trimmed: "faith
  // " must still equal the path "faith".
  TRY(st.bind_text(3, trim_white_space(q)));
  std::vector<model::TopicHit> out;
  while (TRY(st.step())) {
    model::TopicHit h;
    h.topic_id = TRY(st.column_int(0));
    h.path = TRY(st.column_text(1));
    out.push_back(std::move(h));
  }
  return out;
}

Result<model::QuickSearchResult> quick_search(db::Connection& conn, std::string_view q,
                                              const std::vector<model::NoteHit>& notes) {
  model::QuickSearchResult r;
  r.verses = TRY(verses::quick_verse_hits(conn, q, VERSE_LIMIT));
  const std::optional<std::string> expression = TRY(verses::fts_query(q, false));
  // Counts every match, not just the VERSE_LIMIT hits fetched above.
  r.verse_total = expression ? TRY(verses::total_for(conn, *expression)) : 0;
  r.reference = refs::parse::parse_jump(q);
  // A suggestion is sought only when the text did not read as a reference, so the two are not set
  // together.
  if (!r.reference) {
    if (const auto range = refs::parse::suggest_jump(q)) {
      if (auto text = refs::format::format(*range, RefStyle::Full))
        r.suggestion = refs::ReferenceSuggestion{std::move(*text), *range};
    }
  }
  for (const std::uint8_t number : refs::abbrev::resolve(q)) {
    // The limit counts books actually added, so skipped numbers do not use up a place.
    if (r.books.size() == BOOK_LIMIT) break;
    const CanonBook* book = canon::book(number);
    if (book == nullptr) continue;
    const VerseId first = make_verse_id(number, 1, 1);
    // Each book's target is its whole first chapter, the same place parse_jump gives for a book
    // name alone.
    auto target = VerseRange::create(first, make_verse_id(number, 1, book->verses[0]));
    if (!target) continue;
    r.books.push_back(refs::BookCandidate{number, std::string(book->name), std::string(book->ref_name),
                                          std::string(book->abbrev), *target});
  }
  r.topics = TRY(topic_hits(conn, q, TOPIC_LIMIT));
  r.notes = notes;
  return r;
}

}  // namespace ostrane::search::quick
