/*
 * Switches a verse's bookmark on or off and lists the live ones. Each write runs in one
 * transaction inside with_conn, and mark_changed follows only when it succeeded. Switching on
 * looks for a live row to reuse, upserts it, then reads it back through BookmarkRow, so the caller
 * gets what the table holds. Rows leave the store as model::Bookmark by way of from_row and
 * to_contract.
 */
#include "user/bookmarks.hpp"

#include <string>

#include "model/annotation_records.hpp"
#include "model/args.hpp"
#include "text/digest.hpp"
#include "user/rows.hpp"
#include "user/store.hpp"

namespace ostrane::user {

// Reads by position, so the indexes must stay in step with the order of BookmarkRow::COLUMNS. The
// first column that fails to read ends the whole conversion.
Result<BookmarkRow> BookmarkRow::from_row(const db::Statement& st) {
  BookmarkRow r;
  r.id = TRY(st.column_text(0));
  r.verse_id = TRY(rows::read_verse_id(st, 1));
  r.label = TRY(st.column_text(2));
  r.created_at = TRY(st.column_int(3));
  r.updated_at = TRY(st.column_int(4));
  r.deleted_at = TRY(st.column_opt_int(5));
  r.device_id = TRY(st.column_text(6));
  r.content_version = TRY(st.column_text(7));
  return r;
}

model::Bookmark BookmarkRow::to_contract() const {
  model::Bookmark b;
  b.id = id;
  b.verse_id = verse_id;
  b.label = label;
  b.updated_at = updated_at;
  b.deleted = deleted_at.has_value();
  return b;
}

namespace {

struct LiveRow {
  std::string id;
  std::int64_t created_at = 0;
};

// The verse's oldest live row; a failed lookup counts as none.
std::optional<LiveRow> oldest_live(db::Connection& conn, VerseId verse) {
  // The id breaks ties between rows created at the same time, so repeated calls pick the same row.
  auto st = conn.prepare(
      "SELECT id, created_at FROM bookmarks WHERE verse_id = ?1 AND deleted_at IS NULL "
      "ORDER BY created_at, id LIMIT 1");
  if (!st || !st->bind_int(1, verse)) return std::nullopt;
  auto row = st->step();
  if (!row || !*row) return std::nullopt;
  auto id = st->column_text(0);
  auto created = st->column_int(1);
  if (!id || !created) return std::nullopt;
  return LiveRow{std::move(id).value(), *created};
}

}  // namespace

Result<std::optional<model::Bookmark>> Store::set_bookmark(const model::SetBookmarkArgs& args) {
  if (!canon::is_verse(args.verse_id))
    return Error::invalid_annotation(annotation::Problem::range_not_in_canon(args.verse_id, args.verse_id));
  // One stamp serves the whole call, so a new row gets equal created_at and updated_at.
  const std::int64_t stamp = now();
  const std::string device = device_id();
  const std::string content = content_version();

  auto result = with_conn([&](db::Connection& conn) -> Result<std::optional<model::Bookmark>> {
    db::Transaction tx = TRY(db::Transaction::begin(conn));
    // Every live row of the verse is tombstoned with the same stamp. With no live row the update
    // matches nothing and the call still succeeds with none.
    if (!args.on) {
      db::Statement st = TRY(conn.prepare(
          "UPDATE bookmarks SET deleted_at = ?1, updated_at = ?1, device_id = ?2 "
          "WHERE verse_id = ?3 AND deleted_at IS NULL"));
      TRY(st.bind_int(1, stamp));
      TRY(st.bind_text(2, device));
      TRY(st.bind_int(3, args.verse_id));
      TRY(st.run());
      TRY(tx.commit());
      return std::optional<model::Bookmark>{};
    }
    LiveRow target;
    // Only live rows are reused. Switching on after switching off therefore makes a new row with a
    // new id, and the tombstone stays as it was.
    if (auto live = oldest_live(conn, args.verse_id))
      target = std::move(*live);
    else
      target = LiveRow{text::uuid_v7(stamp), stamp};
    {
      // The conflict branch leaves verse_id and created_at alone. A row created at 100 and
      // switched on again at 900 keeps created_at 100 and gets updated_at 900 with the new label.
      db::Statement st = TRY(conn.prepare(
          "INSERT INTO bookmarks (id, verse_id, label, created_at, updated_at, deleted_at, device_id, content_version) "
          "VALUES (?1, ?2, ?3, ?4, ?5, NULL, ?6, ?7) ON CONFLICT(id) DO UPDATE SET label = excluded.label, "
          "updated_at = excluded.updated_at, deleted_at = NULL, device_id = excluded.device_id, "
          "content_version = excluded.content_version"));
      TRY(st.bind_text(1, target.id));
      TRY(st.bind_int(2, args.verse_id));
      TRY(st.bind_text(3, args.label));
      TRY(st.bind_int(4, target.created_at));
      TRY(st.bind_int(5, stamp));
      TRY(st.bind_text(6, device));
      TRY(st.bind_text(7, content));
      TRY(st.run());
    }
    // Read back before the commit, so a row that cannot be read fails the call while the write can
    // still be dropped.
    db::Statement back = TRY(conn.prepare(std::string("SELECT ") + BookmarkRow::COLUMNS + " FROM bookmarks WHERE id = ?1"));
    TRY(back.bind_text(1, target.id));
    if (!TRY(back.step())) return Error::sqlite("the bookmark just written could not be read back");
    BookmarkRow row = TRY(BookmarkRow::from_row(back));
    TRY(tx.commit());
    return std::optional<model::Bookmark>(row.to_contract());
  });
  if (result) mark_changed();
  return result;
}

Result<std::vector<model::Bookmark>> Store::list_bookmarks() {
  return with_conn([](db::Connection& conn) -> Result<std::vector<model::Bookmark>> {
    db::Statement st = TRY(conn.prepare(std::string("SELECT ") + BookmarkRow::COLUMNS +
                                        " FROM bookmarks WHERE deleted_at IS NULL ORDER BY verse_id, created_at, id"));
    std::vector<model::Bookmark> out;
    while (TRY(st.step())) out.push_back(TRY(BookmarkRow::from_row(st)).to_contract());
    return out;
  });
}

}  // namespace ostrane::user
