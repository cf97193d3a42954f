/*
 * Turns a range of verses and offsets into one highlight row per marked verse. set_highlight
 * expands the range, fetches the texts, has plan_spans cut and snap the offsets to words, and only
 * then enters with_conn, where write_span stores each planned span in a single transaction. A
 * verse marked again reuses its oldest live row, and an id in the arguments asks for that row to
 * be restored. Clearing tombstones rows, and the lists read only live ones.
 */
#include "user/highlights.hpp"

#include "db/sqlite.hpp"
#include "text/digest.hpp"
#include "text/utf8.hpp"
#include "user/rows.hpp"
#include "user/store.hpp"
#include "user/words.hpp"

namespace ostrane::user {

namespace highlights {

// Membership in the canon is checked before order, so a bad id is reported as such even in a
// backwards range. Equal ends are valid and mean one verse.
Result<void> validate_range(VerseId start, VerseId end) {
  if (!canon::is_verse(start) || !canon::is_verse(end)) return Error(Problem::range_not_in_canon(start, end));
  if (end < start) return Error(Problem::range_backwards(start, end));
  return ok();
}

// Lists every verse from start to end, both included. From verse 16 of a 36-verse chapter to verse
// 2 of the next it gives verses 16 to 36, then 1 and 2: 23 ids. When both ends share a chapter,
// both limits apply to it.
Result<std::vector<VerseId>> verse_span(VerseId start, VerseId end) {
  TRY(validate_range(start, end));
  if (book_part(start) != book_part(end)) return Error(Problem::range_spans_books(start, end));
  const std::int64_t book = book_part(start);
  std::vector<VerseId> out;
  for (std::int64_t c = chapter_part(start); c <= chapter_part(end); ++c) {
    // The count has a value because c lies between two chapters of one book that validate_range
    // found in the canon.
    const std::int64_t count = *canon::verse_count(book, c);
    const std::int64_t first = c == chapter_part(start) ? verse_part(start) : 1;
    const std::int64_t last = c == chapter_part(end) ? verse_part(end) : count;
    for (std::int64_t v = first; v <= last; ++v) out.push_back(make_verse_id(book, c, v));
  }
  return out;
}

// Three outcomes: the text when it can be marked, none for a blank verse the canon lists as
// omitted, and an error for a missing verse or any other blank one.
Result<std::optional<std::string>> markable(VerseId verse, const VerseText& verses) {
  std::optional<std::string> text = verses.verse_text(verse);
  if (!text) return Error(Problem::verse_not_in_database(verse));
  // Blank when nothing but white space remains after trimming.
  bool blank = true;
  const std::string& t = *text;
  for (std::size_t pos = 0; pos < t.size() && blank;) {
    const auto cp = text::decode_next(t, pos);
    // Bytes that do not decode count as text. Ending the loop here is also needed because
    // decode_next does not advance on invalid input.
    if (!cp || !words::is_white_space(*cp)) blank = false;
  }
  if (!blank) return std::optional<std::string>(std::move(*text));
  if (canon::is_omitted(verse)) return std::optional<std::string>{};
  return Error(Problem::verse_without_text(verse));
}

// The start offset applies to the first verse given and the end offset to the last; those between
// are taken whole. Lengths 50, 40 and 60 with offsets 10 and 20 give 10 to 50, 0 to 40 and 0 to
// 20. Ends are exclusive.
Result<std::vector<PlannedSpan>> plan_spans(const model::SetHighlightArgs& args,
                                            const std::vector<std::pair<VerseId, std::string>>& verses) {
  std::vector<PlannedSpan> out;
  for (std::size_t i = 0; i < verses.size(); ++i) {
    const auto& [verse, text] = verses[i];
    const std::uint32_t n = words::length(text);
    const bool is_last = i + 1 == verses.size();
    std::uint32_t start = 0;
    std::uint32_t end = is_last && args.end_offset ? *args.end_offset : n;
    // Only the first verse can have a start other than 0, so only here can the offsets be
    // backwards.
    if (i == 0) {
      start = args.start_offset.value_or(0);
      if (start > n) return Error(Problem::offset_past_end(verse, start, n));
      if (end > n) return Error(Problem::offset_past_end(verse, end, n));
      if (start > end) return Error(Problem::offsets_backwards(verse, start, end));
    } else if (end > n) {
      return Error(Problem::offset_past_end(verse, end, n));
    }
    const auto snapped = words::snap(text, start, end);
    // A part that snaps to no word is left out. If that empties the plan, set_highlight reports
    // that nothing was marked.
    if (!snapped) continue;
    PlannedSpan p{text, verse, std::nullopt};
    // No span means the whole verse. Such an anchor is later resolved by its quote alone, without
    // offsets.
    if (!words::covers_every_word(text, *snapped)) p.span = *snapped;
    out.push_back(std::move(p));
  }
  return out;
}

}  // namespace highlights

namespace {

std::string select_rows(const char* where) {
  return std::string("SELECT ") + HighlightRow::COLUMNS + " FROM highlights " + where;
}

Result<std::vector<model::Highlight>> read_highlights(db::Statement& st) {
  std::vector<model::Highlight> out;
  while (TRY(st.step())) out.push_back(TRY(HighlightRow::from_row(st)).to_contract());
  return out;
}

// The id and times a row has or is to be written with; used for the live row found and for the row
// about to be stored.
struct Stamps {
  std::string id;
  std::int64_t created_at = 0;
  std::int64_t updated_at = 0;
};

// Writes one planned span inside the caller's transaction and reads the row back.
Result<model::Highlight> write_span(db::Connection& c, const highlights::PlannedSpan& p,
                                    const model::SetHighlightArgs& args, std::int64_t now,
                                    const std::string& device_id, const std::string& content_version) {
  // The digest covers the whole verse even when only part is marked, since anchors::resolve_text
  // compares it with the digest of the full text.
  const std::string digest = anchors::verse_sha256(p.text);
  std::string quote = p.text;
  if (p.span) quote = words::slice(p.text, p.span->start_offset, p.span->end_offset).value_or(std::string());

  // The verse's oldest live highlight.
  std::optional<Stamps> live;
  // The lookup's failure is kept as a value, because a new highlight goes on without it while a
  // restore has to stop.
  auto lookup = [&]() -> Result<void> {
    db::Statement st = TRY(c.prepare(
        "SELECT id, created_at, updated_at FROM highlights WHERE verse_id = ?1 AND deleted_at IS NULL "
        "ORDER BY created_at, id LIMIT 1"));
    TRY(st.bind_int(1, p.verse));
    if (TRY(st.step())) live = Stamps{TRY(st.column_text(0)), TRY(st.column_int(1)), TRY(st.column_int(2))};
    return ok();
  };
  const Result<void> looked = lookup();

  Stamps stamps;
  if (!args.id) {
    // A failed lookup here only costs a second live row on the verse, as a merge may leave.
    if (looked && live) {
      stamps = Stamps{live->id, live->created_at, rewrite_stamp(now, live->updated_at)};
    } else {
      stamps = Stamps{text::uuid_v7(now), now, now};
    }
  } else {
    // A restore must see the live row, or it could put a second live highlight on the verse.
    if (!looked) return looked.error();
    if (live && live->id != *args.id) return Error(Problem::highlighted_again(p.verse));
    // Tombstoned rows are found too, as they are what a restore normally brings back.
    db::Statement st = TRY(c.prepare("SELECT verse_id, created_at, updated_at FROM highlights WHERE id = ?1"));
    TRY(st.bind_text(1, *args.id));
    if (!TRY(st.step())) return Error(Problem::no_such_highlight(*args.id));
    const VerseId stored = TRY(rows::read_verse_id(st, 0));
    // The upsert does not write verse_id on an existing row, so a mismatch let through would put
    // this verse's quote and digest on another verse.
    if (stored != p.verse) return Error(Problem::restore_wrong_verse(*args.id, stored, p.verse));
    stamps = Stamps{*args.id, TRY(st.column_int(1)), rewrite_stamp(now, TRY(st.column_int(2)))};
  }

  // On an existing id this revives the row: deleted_at and stale are cleared and the anchor is
  // replaced, while verse_id and created_at stay.
  db::Statement ins = TRY(c.prepare(
      "INSERT INTO highlights (id, verse_id, quote, content_sha256, start_offset, end_offset, color, stale, "
      "created_at, updated_at, deleted_at, device_id, content_version) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, 0, ?8, "
      "?9, NULL, ?10, ?11) ON CONFLICT(id) DO UPDATE SET quote = excluded.quote, content_sha256 = "
      "excluded.content_sha256, start_offset = excluded.start_offset, end_offset = excluded.end_offset, color = "
      "excluded.color, stale = 0, updated_at = excluded.updated_at, deleted_at = NULL, device_id = "
      "excluded.device_id, content_version = excluded.content_version"));
  TRY(ins.bind_text(1, stamps.id));
  TRY(ins.bind_int(2, p.verse));
  TRY(ins.bind_text(3, quote));
  TRY(ins.bind_text(4, digest));
  // The two offsets are stored together or are both null; null stands for the whole verse.
  if (p.span) {
    TRY(ins.bind_int(5, p.span->start_offset));
    TRY(ins.bind_int(6, p.span->end_offset));
  } else {
    TRY(ins.bind_null(5));
    TRY(ins.bind_null(6));
  }
  TRY(ins.bind_text(7, args.color));
  TRY(ins.bind_int(8, stamps.created_at));
  TRY(ins.bind_int(9, stamps.updated_at));
  TRY(ins.bind_text(10, device_id));
  TRY(ins.bind_text(11, content_version));
  TRY(ins.run());

  db::Statement back = TRY(c.prepare(select_rows("WHERE id = ?1")));
  TRY(back.bind_text(1, stamps.id));
  if (!TRY(back.step())) return Error::sqlite("the written highlight could not be read back");
  return TRY(HighlightRow::from_row(back)).to_contract();
}

}  // namespace

Result<std::vector<model::Highlight>> Store::set_highlight(const model::SetHighlightArgs& args,
                                                           const VerseText& verses) {
  if (!anchors::is_color_key(args.color)) return Error(Problem::not_a_color_key(args.color));
  // One id names one row, and a row belongs to one verse, so a restore cannot cover several.
  if (args.id && args.start_verse_id != args.end_verse_id)
    return Error(Problem::restore_spans_verses(*args.id, args.start_verse_id, args.end_verse_id));
  const std::vector<VerseId> span = TRY(highlights::verse_span(args.start_verse_id, args.end_verse_id));

  // Verse texts are read before the mutex is taken.
  std::vector<std::pair<VerseId, std::string>> with_text;
  for (VerseId v : span) {
    // Omitted verses are passed over, but an error on any verse ends the call before anything is
    // written.
    std::optional<std::string> text = TRY(highlights::markable(v, verses));
    if (text) with_text.emplace_back(v, std::move(*text));
  }
  if (with_text.empty()) return Error(Problem::no_verses_with_text(args.start_verse_id, args.end_verse_id));
  const std::vector<highlights::PlannedSpan> plan = TRY(highlights::plan_spans(args, with_text));
  if (plan.empty()) return Error(Problem::marks_no_words(args.start_verse_id, args.end_verse_id));

  const std::int64_t stamp = now();
  auto written = with_conn([&](db::Connection& c) -> Result<std::vector<model::Highlight>> {
    db::Transaction tx = TRY(db::Transaction::begin(c));
    std::vector<model::Highlight> out;
    // All spans share one stamp and one transaction, so a failure on the third verse also drops
    // the first two.
    for (const auto& p : plan) out.push_back(TRY(write_span(c, p, args, stamp, device_id_, content_version_)));
    TRY(tx.commit());
    return out;
  });
  if (written) mark_changed();
  return written;
}

// Clears whole verses: a highlight on a few words goes with the rest. Unlike set_highlight it does
// not call verse_span, so the range may cross books. With nothing live it returns 0.
Result<std::uint32_t> Store::clear_highlight(VerseId start, VerseId end) {
  TRY(highlights::validate_range(start, end));
  const std::int64_t stamp = now();
  auto cleared = with_conn([&](db::Connection& c) -> Result<std::uint32_t> {
    db::Statement st = TRY(c.prepare(
        "UPDATE highlights SET deleted_at = ?1, updated_at = ?1, device_id = ?2 WHERE verse_id BETWEEN ?3 AND ?4 "
        "AND deleted_at IS NULL"));
    TRY(st.bind_int(1, stamp));
    TRY(st.bind_text(2, device_id_));
    TRY(st.bind_int(3, start));
    TRY(st.bind_int(4, end));
    TRY(st.run());
    // Counts the rows of the update just run, so it is read before another write on the
    // connection.
    return static_cast<std::uint32_t>(c.changes());
  });
  if (cleared) mark_changed();
  return cleared;
}

Result<std::vector<model::Highlight>> Store::list_highlights(VerseId start, VerseId end) {
  TRY(highlights::validate_range(start, end));
  return with_conn([&](db::Connection& c) -> Result<std::vector<model::Highlight>> {
    // Verse order first; the creation time and id keep several live rows on one verse in a fixed
    // order.
    db::Statement st = TRY(c.prepare(
        select_rows("WHERE verse_id BETWEEN ?1 AND ?2 AND deleted_at IS NULL ORDER BY verse_id, created_at, id")));
    TRY(st.bind_int(1, start));
    TRY(st.bind_int(2, end));
    return read_highlights(st);
  });
}

Result<std::vector<model::Highlight>> Store::list_all_highlights() {
  return with_conn([&](db::Connection& c) -> Result<std::vector<model::Highlight>> {
    db::Statement st = TRY(c.prepare(select_rows("WHERE deleted_at IS NULL ORDER BY verse_id, created_at, id")));
    return read_highlights(st);
  });
}

}  // namespace ostrane::user
