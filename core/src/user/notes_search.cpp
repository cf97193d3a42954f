/*
 * Matches a query against live notes without regard to letter case and cuts an excerpt around the
 * first match in each. search_notes trims and folds the query once, copies the rows out of the
 * database, then folds each body in turn and searches it as bytes. Folding can change the length
 * of a text, so a byte match is turned into a count of folded scalar values and mapped back to the
 * source. Positions handed from one step to the next count source scalar values, not bytes.
 */
#include "user/notes_search.hpp"

#include <unicode/uchar.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>

#include <unordered_map>

#include "model/annotation_records.hpp"
#include "refs/unicode.hpp"
#include "refs/verse_range.hpp"
#include "text/utf8.hpp"
#include "user/rows.hpp"
#include "user/store.hpp"

namespace ostrane::user::notes {

namespace {

using CaseFn = int32_t (*)(UChar*, int32_t, const UChar*, int32_t, const char*, UErrorCode*);

// The full mapping of one code point through u_strToUpper or u_strToLower in the root locale;
// a lone code point has no context, so no context rule can apply. Appends UTF-16 units.
int32_t map_one(CaseFn fn, UChar32 c, UChar* dst, int32_t cap) {
  // A code point takes one or two UTF-16 units, so two are enough.
  UChar src[2];
  int32_t n = 0;
  UBool bad = false;
  U16_APPEND(src, n, 2, c, bad);
  if (bad) return -1;
  UErrorCode err = U_ZERO_ERROR;
  const int32_t len = fn(dst, cap, src, n, "", &err);
  // A result that fills dst exactly is accepted: ICU then reports the missing terminator as a
  // warning, not a failure, and callers go by the returned length.
  if (U_FAILURE(err) || len > cap) return -1;
  return len;
}

// Folds of the non-ASCII scalar values met during one call: a note search folds thousands of
// notes, and the case-mapping calls dominate otherwise. Nothing outlives the call.
using FoldMemo = std::unordered_map<char32_t, std::string>;

// The fold of one non-ASCII scalar value as UTF-8.
std::string fold_non_ascii(char32_t c) {
  std::string out;
  const auto cp = static_cast<UChar32>(c);
  // Most code points map to themselves both ways; those skip the string calls.
  if (!u_hasBinaryProperty(cp, UCHAR_CHANGES_WHEN_UPPERCASED) &&
      !u_hasBinaryProperty(cp, UCHAR_CHANGES_WHEN_LOWERCASED)) {
    text::append_utf8(out, c);
    return out;
  }
  // Upper-casing first joins forms that lower-casing alone keeps apart: ß is its own lower case,
  // but goes through SS to ss.
  UChar upper[16];
  const int32_t ulen = map_one(u_strToUpper, cp, upper, 16);
  // When the mapping fails the code point stands for itself, so the fold never drops a character.
  if (ulen < 0) {
    text::append_utf8(out, c);
    return out;
  }
  for (int32_t i = 0; i < ulen;) {
    UChar32 u;
    U16_NEXT(upper, i, ulen, u);
    UChar lower[16];
    const int32_t llen = map_one(u_strToLower, u, lower, 16);
    if (llen < 0) {
      text::append_utf8(out, static_cast<char32_t>(u));
      continue;
    }
    for (int32_t j = 0; j < llen;) {
      UChar32 l;
      U16_NEXT(lower, j, llen, l);
      text::append_utf8(out, static_cast<char32_t>(l));
    }
  }
  return out;
}

std::uint32_t scalars_in(std::string_view s);

// Overwrites out and, when map is given, fills it with one entry per folded scalar value: "aß"
// gives "ass" and the map 0, 1, 1. A null map changes nothing in the folded text, which lets
// find_folded fold twice and index the second run's map with counts taken from the first.
void fold_into(std::string_view text, std::string& out, std::vector<std::uint32_t>* map, FoldMemo& memo) {
  out.clear();
  out.reserve(text.size());
  if (map) {
    map->clear();
    map->reserve(text.size());
  }
  // at is a byte offset and pos a source scalar index; they part after the first non-ASCII
  // character.
  std::size_t at = 0;
  std::uint32_t pos = 0;
  const std::size_t n = text.size();
  while (at < n) {
    // A run of ASCII bytes folds byte by byte: only A..Z change.
    std::size_t end = at;
    while (end < n && static_cast<unsigned char>(text[end]) < 0x80) ++end;
    if (end > at) {
      const std::size_t old = out.size();
      out.resize(old + (end - at));
      char* dst = out.data() + old;
      for (std::size_t i = at; i < end; ++i) {
        const char b = text[i];
        *dst++ = (b >= 'A' && b <= 'Z') ? static_cast<char>(b - 'A' + 'a') : b;
      }
      if (map)
        for (std::size_t i = at; i < end; ++i) map->push_back(pos++);
      else
        pos += static_cast<std::uint32_t>(end - at);
      at = end;
      if (at == n) break;
    }
    const char32_t c = refs::unicode::next_scalar(text, at);
    auto it = memo.find(c);
    if (it == memo.end()) it = memo.emplace(c, fold_non_ascii(c)).first;
    out += it->second;
    if (map) map->insert(map->end(), scalars_in(it->second), pos);
    ++pos;
  }
}

void fold_into(std::string_view text, std::string& out, std::vector<std::uint32_t>* map) {
  FoldMemo memo;
  fold_into(text, out, map, memo);
}

// Counts the bytes that are not UTF-8 continuation bytes (10xxxxxx); in valid UTF-8 that is the
// number of scalar values.
std::uint32_t scalars_in(std::string_view s) {
  std::uint32_t n = 0;
  for (unsigned char b : s)
    if ((b & 0xC0) != 0x80) ++n;
  return n;
}

// find_fold with the needle folded already; the text's map is built only on a match.
std::optional<Match> find_folded(std::string_view text, std::string_view folded_needle, std::string& scratch,
                                 std::vector<std::uint32_t>& map, FoldMemo& memo) {
  // An empty needle would be found at 0 with d = 0, and c + d - 1 would wrap to an index far
  // outside the map.
  if (folded_needle.empty()) return std::nullopt;
  fold_into(text, scratch, nullptr, memo);
  if (scratch.empty()) return std::nullopt;
  // Both folds are valid UTF-8, so a byte match starts and ends on scalar boundaries.
  const std::size_t at = scratch.find(folded_needle);
  if (at == std::string::npos) return std::nullopt;
  // Example: "Straße" folds to "strasse" with the map 0, 1, 2, 3, 4, 4, 5. The needle "ss" is
  // found with c = 4 and d = 2, so first and last are both 4 and the match is the single ß.
  const std::uint32_t c = scalars_in(std::string_view(scratch).substr(0, at));
  const std::uint32_t d = scalars_in(folded_needle);
  fold_into(text, scratch, &map, memo);
  const std::uint32_t first = map[c];
  const std::uint32_t last = map[c + d - 1];
  return Match{first, last - first + 1};
}

}  // namespace

Folded fold(std::string_view text) {
  Folded f;
  fold_into(text, f.text, &f.map);
  return f;
}

std::optional<Match> find_fold(std::string_view text, std::string_view needle) {
  std::string folded_needle;
  fold_into(needle, folded_needle, nullptr);
  std::string scratch;
  std::vector<std::uint32_t> map;
  FoldMemo memo;
  return find_folded(text, folded_needle, scratch, map, memo);
}

// Example: a match of 5 at 100 in a text of 300 takes scalar values 60 to 219 with an ellipsis on
// both sides; the match then lies at 41 to 46.
Excerpt excerpt(std::string_view text, std::uint32_t start, std::uint32_t length) {
  static constexpr std::string_view ELLIPSIS = "\u2026";
  const std::uint32_t total = scalars_in(text);
  const std::uint32_t from = start < 40 ? 0 : start - 40;
  const std::uint32_t to = std::min<std::uint32_t>(from + 160, total);
  Excerpt e;
  const bool lead = start > 40;
  if (lead) e.text += ELLIPSIS;
  if (auto piece = refs::slice_usv(text, from, to)) e.text += *piece;
  if (from + 160 < total) e.text += ELLIPSIS;
  // The leading ellipsis is one scalar value and shifts the match by one.
  e.match_start = start - from + (lead ? 1 : 0);
  // A match longer than the excerpt is clamped to the excerpt's end.
  e.match_end = std::min<std::uint32_t>(e.match_start + length, scalars_in(e.text));
  return e;
}

}  // namespace ostrane::user::notes

namespace ostrane::user {

namespace {
bool is_ws(char32_t c) { return refs::unicode::is_white_space(c); }

std::string_view trim_white_space(std::string_view s) {
  std::size_t begin = 0;
  while (begin < s.size()) {
    std::size_t at = begin;
    if (!is_ws(refs::unicode::next_scalar(s, at))) break;
    begin = at;
  }
  std::size_t end = begin;
  for (std::size_t at = begin; at < s.size();) {
    const bool ws = is_ws(refs::unicode::next_scalar(s, at));
    // at already stands past the scalar just read, so end lands behind the last character that is
    // not white space. Inner white space stays, and text of nothing but white space gives an empty
    // view.
    if (!ws) end = at;
  }
  return s.substr(begin, end - begin);
}

struct NoteText {
  std::string id;
  VerseId verse_id = 0;
  std::string body;
};
}  // namespace

Result<std::vector<model::NoteHit>> Store::search_notes(std::string_view query, std::uint32_t limit) {
  std::vector<model::NoteHit> hits;
  const std::string_view trimmed = trim_white_space(query);
  std::string needle;
  for (std::size_t at = 0; at < trimmed.size();) refs::unicode::append_lower(needle, refs::unicode::next_scalar(trimmed, at));
  // The loop below stops when the hit count equals limit, which for 0 would never happen after a
  // first hit.
  if (limit == 0 || needle.empty()) return hits;

  // Rows are read under the lock; matching runs after it is released.
  std::vector<NoteText> rows = TRY(with_conn([&](db::Connection& conn) -> Result<std::vector<NoteText>> {
    // An ink body is stored with empty text, so the test on body_text leaves it out. The order
    // decides which hits survive the limit.
    db::Statement st = TRY(conn.prepare(
        "SELECT id, verse_id, body_text FROM notes WHERE deleted_at IS NULL AND body_text <> '' "
        "ORDER BY verse_id, created_at, id"));
    std::vector<NoteText> out;
    while (TRY(st.step())) {
      NoteText n;
      n.id = TRY(st.column_text(0));
      n.verse_id = TRY(rows::read_verse_id(st, 1));
      n.body = TRY(st.column_text(2));
      out.push_back(std::move(n));
    }
    return out;
  }));

  std::string folded_needle;
  notes::fold_into(needle, folded_needle, nullptr);
  std::string scratch;
  std::vector<std::uint32_t> map;
  notes::FoldMemo memo;
  for (const NoteText& n : rows) {
    auto m = notes::find_folded(n.body, folded_needle, scratch, map, memo);
    if (!m) continue;
    notes::Excerpt e = notes::excerpt(n.body, m->start, m->length);
    hits.push_back(model::NoteHit{n.id, n.verse_id, std::move(e.text), e.match_start, e.match_end});
    if (hits.size() == limit) break;
  }
  return hits;
}

}  // namespace ostrane::user
