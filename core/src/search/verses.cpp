/*
 * Searches verse text through an SQLite FTS5 index and reads whole passages by id. Typed text is
 * split into terms, turned into a quoted match expression, and run; the highlight markers in each
 * row then become spans over the stored text. An empty expression means there is nothing to search
 * for, and callers return an empty result without running a match. Stored data that does not fit
 * the expected ids, counts or text ends the call with an error, so no partial result is returned.
 */
#include "search/verses.hpp"

#include <limits>

#include "refs/format.hpp"
#include "refs/unicode.hpp"
#include "text/utf8.hpp"

namespace ostrane::search::verses {
namespace {

using refs::unicode::append_lower;
using refs::unicode::is_white_space;

bool is_alphanumeric(char32_t c) { return refs::unicode::is_alphabetic(c) || refs::unicode::is_numeric(c); }

bool has_alphanumeric(std::string_view s) {
  std::size_t pos = 0;
  while (pos < s.size()) {
    const auto cp = text::decode_next(s, pos);
    if (!cp) return false;
    if (is_alphanumeric(*cp)) return true;
  }
  return false;
}

// Inside an FTS5 string a quote is written twice, so typed text cannot end the phrase early and be
// read as query syntax.
std::string doubled_quotes(std::string_view s) {
  std::string out;
  out.reserve(s.size() + 2);
  for (const char c : s) {
    out.push_back(c);
    if (c == '"') out.push_back('"');
  }
  return out;
}

// bm25 gives better matches lower values, so ascending order puts them first. The id breaks ties,
// which keeps pages from overlapping when scores are equal.
const char* order_clause(SearchOrder order) {
  return order == SearchOrder::Relevance ? "bm25(verses_fts), v.id" : "v.id";
}

// The hits statement with one of the two fixed ORDER BY clauses; nothing else varies.
const char* hits_sql(SearchOrder order) {
  // The strings are static because the function returns their c_str() pointers, which must outlive
  // the call.
  static const std::string canonical =
      std::string("SELECT v.id, v.text, highlight(verses_fts, 0, char(2), char(3)) FROM verses_fts JOIN verses v ON v.id = verses_fts.rowid WHERE verses_fts MATCH ?1 AND verses_fts.rowid BETWEEN ?4 AND ?5 ORDER BY ") +
      order_clause(SearchOrder::Canonical) + " LIMIT ?2 OFFSET ?3";
  static const std::string relevance =
      std::string("SELECT v.id, v.text, highlight(verses_fts, 0, char(2), char(3)) FROM verses_fts JOIN verses v ON v.id = verses_fts.rowid WHERE verses_fts MATCH ?1 AND verses_fts.rowid BETWEEN ?4 AND ?5 ORDER BY ") +
      order_clause(SearchOrder::Relevance) + " LIMIT ?2 OFFSET ?3";
  return order == SearchOrder::Relevance ? relevance.c_str() : canonical.c_str();
}

bool fits_verse_id(std::int64_t id) {
  return id >= std::numeric_limits<std::int32_t>::min() && id <= std::numeric_limits<std::int32_t>::max();
}

Error verse_id_too_wide(std::int64_t id) {
  return Error::invalid_reference("verse id " + std::to_string(id) + " does not fit a VerseId");
}

std::optional<std::string> full_reference(const VerseRange& range) {
  return refs::format::format(range, RefStyle::Full);
}

}  // namespace

std::vector<Term> split_terms(std::string_view input) {
  std::vector<Term> terms;
  std::string current;
  bool quoted = false;
  std::size_t pos = 0;
  while (pos < input.size()) {
    const char32_t cp = refs::unicode::next_scalar(input, pos);
    if (cp == U'"') {
      // A quote also ends a word in progress: foo"bar" gives the plain term foo and the quoted
      // term bar. A closing quote pushes even an empty phrase, which fts_query drops.
      if (quoted || !current.empty()) terms.push_back(Term{std::move(current), quoted});
      // A moved-from string has unspecified content, so it is cleared before the next term is
      // collected.
      current.clear();
      quoted = !quoted;
    } else if (!quoted && is_white_space(cp)) {
      if (!current.empty()) terms.push_back(Term{std::move(current), false});
      current.clear();
    } else {
      append_lower(current, cp);
    }
  }
  // A quote left open at the end still yields a quoted term, so a phrase being typed is matched as
  // a phrase.
  if (!current.empty()) terms.push_back(Term{std::move(current), quoted});
  return terms;
}

// Typed lov god becomes "lov" * "god" *, where each star asks for a prefix match and the space
// means both must match. With whole_words the stars go, except that a typed lov* still asks for a
// prefix. A quoted term is never a prefix, and stars inside it stay part of its text.
Result<std::optional<std::string>> fts_query(std::string_view input, bool whole_words) {
  std::vector<std::string> parts;
  for (Term& term : split_terms(input)) {
    bool prefix = false;
    std::string text = std::move(term.text);
    if (term.quoted) {
      if (text.empty()) continue;
    } else if (!text.empty() && text.back() == '*') {
      while (!text.empty() && text.back() == '*') text.pop_back();
      if (text.empty()) continue;
      prefix = true;
    } else {
      prefix = !whole_words;
    }
    // A term of punctuation alone has nothing to match, so it is dropped and does not count
    // towards MAX_TERMS.
    if (!has_alphanumeric(text)) continue;
    std::string phrase = "\"" + doubled_quotes(text) + "\"";
    if (prefix) phrase += " *";
    parts.push_back(std::move(phrase));
  }
  if (parts.size() > MAX_TERMS) return Error::too_many_terms(parts.size(), MAX_TERMS);
  if (parts.empty()) return std::optional<std::string>{};
  std::string expr;
  for (const auto& p : parts) {
    if (!expr.empty()) expr.push_back(' ');
    expr += p;
  }
  return std::optional<std::string>(std::move(expr));
}

// Rebuilds the plain text from the marked text while counting scalar values. For "God is love"
// with markers round "love", position is 7 at the opening marker and 11 at the closing one, giving
// the span 7 to 11. None means the two texts disagree, so offsets could not be relied on. Stored
// text that itself contains a marker character also ends that way, since markers are not matched
// as text.
std::optional<std::vector<Span>> spans_from_markers(std::string_view marked, std::string_view stored) {
  std::vector<Span> spans;
  // The plain text is compared with the stored text as it is produced, without a copy.
  std::size_t matched = 0;
  // matched grows only after an equal comparison, so it never passes the end of stored and substr
  // cannot throw.
  auto put = [&](std::string_view piece) {
    if (stored.substr(matched, piece.size()) != piece) return false;
    matched += piece.size();
    return true;
  };
  std::uint32_t position = 0;
  std::uint32_t start = 0;
  bool open = false;
  std::size_t pos = 0;
  while (pos < marked.size()) {
    const std::size_t at = pos;
    const auto cp = text::decode_next(marked, pos);
    if (!cp) return std::nullopt;
    if (*cp == 0x02) {
      while (pos < marked.size() && marked[pos] == '\x02') ++pos;
      // A run of opening markers counts as one. With nothing after it, the span could never close,
      // so the text is refused.
      if (pos >= marked.size()) return std::nullopt;
      if (marked[pos] == '\x03') {
        spans.push_back(Span{position, position});
        ++pos;
        open = false;
        continue;
      }
      // The first character of the span is taken here, since the run of markers has already been
      // read past. It is neither marker, so it is matched as text and counted like any other.
      const std::size_t next_at = pos;
      if (!text::decode_next(marked, pos)) return std::nullopt;
      start = position;
      open = true;
      if (!put(marked.substr(next_at, pos - next_at))) return std::nullopt;
      ++position;
    } else if (*cp == 0x03) {
      // A closing marker without an open span is skipped and adds nothing.
      if (open) {
        spans.push_back(Span{start, position});
        open = false;
      }
    } else {
      if (!put(marked.substr(at, pos - at))) return std::nullopt;
      ++position;
    }
  }
  // Both checks are needed: a span may still be open, or the marked text may have ended before all
  // of stored was matched.
  if (open || matched != stored.size()) return std::nullopt;
  return spans;
}

Result<std::vector<model::VerseHit>> run_hits(db::Connection& conn, const std::string& expression, SearchOrder order,
                                              std::optional<std::uint8_t> book, std::uint32_t offset,
                                              std::uint32_t limit) {
  std::int64_t low = std::numeric_limits<std::int64_t>::min();
  std::int64_t high = std::numeric_limits<std::int64_t>::max();
  if (book) {
    // The book is the id divided by a million, so book 43 covers 43000000 to 43999999. Without a
    // book the full 64-bit range is bound, which lets one statement serve both cases.
    low = static_cast<std::int64_t>(*book) * 1'000'000;
    high = low + 999'999;
  }
  db::Statement st = TRY(conn.prepare(hits_sql(order)));
  TRY(st.bind_text(1, expression));
  TRY(st.bind_int(2, limit));
  TRY(st.bind_int(3, offset));
  TRY(st.bind_int(4, low));
  TRY(st.bind_int(5, high));
  std::vector<model::VerseHit> out;
  while (TRY(st.step())) {
    const std::int64_t id = TRY(st.column_int(0));
    if (!fits_verse_id(id)) return verse_id_too_wide(id);
    model::VerseHit hit;
    hit.verse_id = static_cast<VerseId>(id);
    hit.text = TRY(st.column_text(1));
    const std::string marked = TRY(st.column_text(2));
    auto spans = spans_from_markers(marked, hit.text);
    // One row whose markers do not line up fails the whole call, because its highlights would fall
    // on the wrong characters.
    if (!spans) return Error::offset_mismatch(hit.verse_id);
    hit.ranges = std::move(*spans);
    out.push_back(std::move(hit));
  }
  return out;
}

Result<model::SearchPage> search_page(db::Connection& conn, std::string_view input, std::optional<std::uint8_t> book,
                                      SearchOrder order, bool whole_words, std::uint32_t offset, std::uint32_t limit) {
  if (book && (*book == 0 || *book > 66))
    return Error::invalid_reference("book number " + std::to_string(*book) + " is not in the canon");
  const std::optional<std::string> expression = TRY(fts_query(input, whole_words));
  model::SearchPage page;
  if (!expression) return page;
  {
    // The counts leave out the book filter: by_book and total cover the whole canon even when the
    // hits below are limited to one book. Integer division turns each id into its book number.
    db::Statement st = TRY(conn.prepare(
        "SELECT v.id / 1000000, count(*) FROM verses_fts JOIN verses v ON v.id = verses_fts.rowid WHERE verses_fts MATCH ?1 GROUP BY 1 ORDER BY 1"));
    TRY(st.bind_text(1, *expression));
    std::uint32_t total = 0;
    while (TRY(st.step())) {
      const std::int64_t b = TRY(st.column_int(0));
      const std::int64_t c = TRY(st.column_int(1));
      if (b < 0 || b > 255)
        return Error::invalid_reference("book number " + std::to_string(b) + " does not fit a BookCount");
      const CanonBook* entry = canon::book(b);
      if (entry == nullptr)
        return Error::invalid_reference("book number " + std::to_string(b) + " is not in the canon");
      if (c < 0 || c > 0xFFFFFFFFll)
        return Error::invalid_reference("group count " + std::to_string(c) + " does not fit a u32");
      const auto count = static_cast<std::uint32_t>(c);
      // Compares against the room left, because adding first could wrap round and hide the
      // overflow.
      if (total > 0xFFFFFFFFu - count) return Error::invalid_reference("the match count does not fit a u32");
      total += count;
      page.by_book.push_back(model::BookCount{static_cast<std::uint8_t>(b), std::string(entry->name), count});
    }
    page.total = total;
  }
  page.hits = TRY(run_hits(conn, *expression, order, book, offset, limit));
  return page;
}

Result<std::uint32_t> total_for(db::Connection& conn, const std::string& expression) {
  db::Statement st = TRY(conn.prepare("SELECT count(*) FROM verses_fts WHERE verses_fts MATCH ?1"));
  TRY(st.bind_text(1, expression));
  // count(*) without GROUP BY yields a row even for no matches, so a missing row is an error and
  // not a zero.
  if (!TRY(st.step())) return Error::sqlite("count(*) returned no row");
  const std::int64_t n = TRY(st.column_int(0));
  if (n < 0 || n > 0xFFFFFFFFll)
    return Error::invalid_reference("match count " + std::to_string(n) + " does not fit a u32");
  return static_cast<std::uint32_t>(n);
}

Result<std::vector<model::VerseHit>> quick_verse_hits(db::Connection& conn, std::string_view input,
                                                      std::uint32_t limit) {
  const std::optional<std::string> expression = TRY(fts_query(input, false));
  if (!expression) return std::vector<model::VerseHit>{};
  return run_hits(conn, *expression, SearchOrder::Canonical, std::nullopt, 0, limit);
}

Result<model::Passage> get_passage(db::Connection& conn, const VerseRange& range) {
  // The heading is made first, so a range that names no book fails before the database is touched.
  std::optional<std::string> reference = full_reference(range);
  if (!reference) return Error::invalid_reference("that range names no book");
  model::Passage passage{range, std::move(*reference), {}};
  db::Statement st = TRY(conn.prepare("SELECT id, text, omitted FROM verses WHERE id BETWEEN ?1 AND ?2 ORDER BY id"));
  TRY(st.bind_int(1, range.start));
  TRY(st.bind_int(2, range.end));
  while (TRY(st.step())) {
    const std::int64_t id = TRY(st.column_int(0));
    if (!fits_verse_id(id)) return verse_id_too_wide(id);
    model::PassageVerse v;
    v.verse_id = static_cast<VerseId>(id);
    auto verse_ref = full_reference(VerseRange{v.verse_id, v.verse_id});
    if (!verse_ref) return Error::invalid_reference("a verse in the range names no book");
    v.reference = std::move(*verse_ref);
    v.text = TRY(st.column_text(1));
    v.omitted = TRY(st.column_int(2)) != 0;
    passage.verses.push_back(std::move(v));
  }
  // The canon says how many verses the range holds, and a gap in the table is an error, not a
  // shorter passage. A verse marked omitted still needs its row to be counted.
  const std::uint32_t expected = range.len();
  if (passage.verses.size() != expected)
    return Error::invalid_reference(passage.reference + " could not be read whole: " +
                                    std::to_string(passage.verses.size()) + " of " + std::to_string(expected) +
                                    " verses are in the content database");
  return passage;
}

}  // namespace ostrane::search::verses
