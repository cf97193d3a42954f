/*
 * Merges annotations files from other devices into the local store. Each file is parsed and
 * normalised first, and its device's reading position is saved in that pass; the accepted files
 * are then merged one after another against a running result that starts from the local records.
 * What a merge changes is written by upserts whose WHERE clause repeats the last-writer-wins rule
 * in SQL. Each file has its own transaction, so one that cannot be stored is reported and the next
 * continues from the state before it. Placeholder numbers in the bind functions follow the column
 * lists given to upsert_sql, and the two must change together.
 */
#include "sync/apply.hpp"

#include <algorithm>
#include <utility>
#include <variant>
#include <vector>

#include "sync/file.hpp"
#include "sync/file_io.hpp"
#include "sync/merge.hpp"
#include "sync/snapshot.hpp"
#include "sync/validate.hpp"
#include "user/kv.hpp"
#include "user/notes.hpp"
#include "user/position.hpp"
#include "user/rank.hpp"
#include "user/store.hpp"

namespace ostrane::sync {

namespace apply {

// "excluded" is SQLite's name for the row the INSERT offered. With both rows at updated_at 100, a
// tombstone beats a live row (1 > 0) whatever the device ids; if both are live, the device id
// decides. Equal ids pass too, because of >=. The table name is pasted into the statement text, so
// it has to be a fixed identifier.
std::string lww_condition(std::string_view t) {
  const std::string n(t);
  return "excluded.updated_at > " + n + ".updated_at OR (excluded.updated_at = " + n +
         ".updated_at AND ((excluded.deleted_at IS NOT NULL) > (" + n +
         ".deleted_at IS NOT NULL) OR ((excluded.deleted_at IS NOT NULL) = (" + n +
         ".deleted_at IS NOT NULL) AND excluded.device_id >= " + n + ".device_id)))";
}

}  // namespace apply

namespace {

// The file's five lists moved into a Snapshot; the header stays for the merge's warnings.
Snapshot take_lists(SyncFile& f) {
  Snapshot s;
  s.highlights = std::move(f.highlights);
  s.notes = std::move(f.notes);
  s.bookmarks = std::move(f.bookmarks);
  s.bookmark_groups = std::move(f.bookmark_groups);
  s.group_items = std::move(f.group_items);
  return s;
}

// A file that passed parsing, kept with its name because storing it can still fail and the
// rejection report needs both.
struct Accepted {
  SyncFile file;
  std::string name;
};

// INSERT of the listed columns (stale, when listed, as the literal 0) with the guarded update
// of every column but id and stale.
std::string upsert_sql(std::string_view table, const std::vector<std::string_view>& cols) {
  std::string names, values, updates;
  int param = 0;
  for (std::size_t i = 0; i < cols.size(); ++i) {
    if (i) {
      names += ", ";
      values += ", ";
    }
    names += cols[i];
    if (cols[i] == "stale") {
      values += "0";
    } else {
      // Only bound columns advance the number. In highlights, color is ?7, stale takes the
      // literal, and created_at is therefore ?8.
      values += "?" + std::to_string(++param);
    }
    // The id is the conflict key and does not change. Leaving stale out means an updated row keeps
    // its stored flag, while a new row starts at 0.
    if (cols[i] == "id" || cols[i] == "stale") continue;
    if (!updates.empty()) updates += ", ";
    updates += std::string(cols[i]) + " = excluded." + std::string(cols[i]);
  }
  return "INSERT INTO " + std::string(table) + " (" + names + ") VALUES (" + values +
         ") ON CONFLICT(id) DO UPDATE SET " + updates + " WHERE " + apply::lww_condition(table);
}

// Built on first use and kept for the life of the process, as are the four statements below.
const std::string& highlights_sql() {
  static const std::string s = upsert_sql(
      "highlights", {"id", "verse_id", "quote", "content_sha256", "start_offset", "end_offset", "color", "stale",
                     "created_at", "updated_at", "deleted_at", "device_id", "content_version"});
  return s;
}
const std::string& notes_sql() {
  static const std::string s =
      upsert_sql("notes", {"id", "verse_id", "quote", "content_sha256", "start_offset", "end_offset", "body_kind",
                           "body_text", "body_blob", "body_mime", "stale", "created_at", "updated_at", "deleted_at",
                           "device_id", "content_version", "scope"});
  return s;
}
const std::string& bookmarks_sql() {
  static const std::string s = upsert_sql("bookmarks", {"id", "verse_id", "label", "created_at", "updated_at",
                                                        "deleted_at", "device_id", "content_version"});
  return s;
}
const std::string& groups_sql() {
  static const std::string s = upsert_sql(
      "bookmark_group", {"id", "name", "created_at", "updated_at", "deleted_at", "device_id", "content_version"});
  return s;
}
const std::string& items_sql() {
  static const std::string s =
      upsert_sql("bookmark_group_item", {"id", "group_id", "bookmark_id", "rank", "created_at", "updated_at",
                                         "deleted_at", "device_id", "content_version"});
  return s;
}

// Fills five consecutive placeholders from first on, so created_at to content_version must stay
// adjacent and in this order in every column list. Highlights pass 8 and use 8 to 12.
Result<void> bind_common(db::Statement& st, int first, const Common& c) {
  TRY(st.bind_int(first, c.created_at));
  TRY(st.bind_int(first + 1, c.updated_at));
  TRY(st.bind_opt_int(first + 2, c.deleted_at));
  TRY(st.bind_text(first + 3, c.device_id));
  TRY(st.bind_text(first + 4, c.content_version));
  return ok();
}

// Takes placeholders 2 to 6, which is why highlights and notes both list the anchor columns
// straight after id. Without a span both offsets are null, never just one.
Result<void> bind_anchor(db::Statement& st, const refs::Anchor& a) {
  TRY(st.bind_int(2, a.verse_id));
  TRY(st.bind_text(3, a.quote));
  TRY(st.bind_text(4, a.content_sha256));
  if (a.span) {
    TRY(st.bind_int(5, a.span->start_offset));
    TRY(st.bind_int(6, a.span->end_offset));
  } else {
    TRY(st.bind_null(5));
    TRY(st.bind_null(6));
  }
  return ok();
}

Result<void> bind(db::Statement& st, const SyncHighlight& r) {
  TRY(st.bind_text(1, r.id));
  TRY(bind_anchor(st, r.anchor));
  TRY(st.bind_text(7, r.color));
  return bind_common(st, 8, r.common);
}

Result<void> bind(db::Statement& st, const SyncNote& r) {
  TRY(st.bind_text(1, r.id));
  TRY(bind_anchor(st, r.anchor));
  const user::notes::BodyColumns b = user::notes::body_columns(r.body);
  TRY(st.bind_text(7, b.kind));
  TRY(st.bind_text(8, b.text));
  if (b.blob) {
    TRY(st.bind_blob(9, b.blob->data(), b.blob->size()));
  } else {
    TRY(st.bind_null(9));
  }
  TRY(st.bind_opt_text(10, b.mime));
  TRY(bind_common(st, 11, r.common));
  // scope is listed after the common columns, which end at 15 here.
  return st.bind_text(16, r.scope);
}

Result<void> bind(db::Statement& st, const SyncBookmark& r) {
  TRY(st.bind_text(1, r.id));
  TRY(st.bind_int(2, r.verse_id));
  TRY(st.bind_text(3, r.label));
  return bind_common(st, 4, r.common);
}

Result<void> bind(db::Statement& st, const SyncBookmarkGroup& r) {
  TRY(st.bind_text(1, r.id));
  TRY(st.bind_text(2, r.name));
  return bind_common(st, 3, r.common);
}

Result<void> bind(db::Statement& st, const SyncGroupItem& r) {
  TRY(st.bind_text(1, r.id));
  TRY(st.bind_text(2, r.group_id));
  TRY(st.bind_text(3, r.bookmark_id));
  // A rank this build cannot order by is replaced by the key of an empty list.
  if (user::rank::is_valid(r.rank)) {
    TRY(st.bind_text(4, r.rank));
  } else {
    TRY(st.bind_text(4, user::rank::between(std::nullopt, std::nullopt)));
  }
  return bind_common(st, 5, r.common);
}

// Whether the stored row already holds what writing r would store: a rank the bind would
// replace is compared as replaced. Such a write would change nothing, so it is skipped.
template <class R>
bool stored_as(const R&, const R&) {
  return false;
}
// Overload resolution prefers this non-template function for group items; the other record types
// fall to the template above and answer false.
bool stored_as(const SyncGroupItem& local, const SyncGroupItem& r) {
  if (user::rank::is_valid(r.rank)) return false;
  SyncGroupItem as_stored = r;
  as_stored.rank = user::rank::between(std::nullopt, std::nullopt);
  return local == as_stored;
}

// Stays at the maximum instead of wrapping round to 0.
void bump(std::uint32_t& n) {
  if (n != UINT32_MAX) ++n;
}

// Writes the records that replaced another version (or none) and differ from it by
// fingerprint; counts the rows the upsert changed. Only records that differ somewhere are hashed.
template <class R>
Result<void> write_kind(db::Connection& conn, const std::string& sql, const std::vector<Replaced<R>>& replaced,
                        std::uint32_t* added, std::uint32_t* updated) {
  // Prepared at the first record that needs writing, so a kind without changes prepares nothing.
  std::optional<db::Statement> st;
  for (const Replaced<R>& change : replaced) {
    const R& r = *change.record;
    const R* mine = change.before;
    const bool known = mine != nullptr;
    const auto same_fingerprint = [&] {
      // Uses the comparison the merge already made, if there is one, and otherwise hashes both
      // records.
      return change.same_fingerprint ? *change.same_fingerprint : merge::fingerprint(*mine) == merge::fingerprint(r);
    };
    // The order matters: mine is null for a new record, so known must be tested before it is
    // dereferenced, and plain equality comes before the costlier hashing.
    if (known && (*mine == r || same_fingerprint() || stored_as(*mine, r))) continue;
    if (!st) {
      st = TRY(conn.prepare(sql));
    } else {
      // SQLite refuses new bindings on a statement that has been stepped and not reset.
      TRY(st->reset());
    }
    TRY(bind(*st, r));
    TRY(st->run());
    // When the upsert's WHERE refuses the row, no change is counted. Only added is tested for
    // null, so callers pass both counters or neither.
    if (added && conn.changes() == 1) bump(known ? *updated : *added);
  }
  return ok();
}

}  // namespace

}  // namespace ostrane::sync

namespace ostrane::user {

// A file that cannot be read, parsed or stored is listed in the report and the rest go on. An
// error from the position, snapshot or final steps ends the call instead, and whatever was
// committed before it stays in the store.
Result<model::MergeReport> Store::merge_files(std::vector<sync::InputFile> files, const VerseText& verses) {
  using namespace sync;
  model::MergeReport report;
  // Starts with this device, so that a lost note of our own can be recorded under its name.
  std::map<std::string, std::string> device_names{{device_id_, device_name_}};
  std::vector<Accepted> accepted;

  // Phase 1: parse, fit, and note each device's reading position.
  for (InputFile& in : files) {
    if (!in.bytes) {
      report.files_rejected.push_back(model::RejectedFile{std::nullopt, in.name, in.reason});
      continue;
    }
    auto parsed = parse(*in.bytes, in.name);
    // Frees the raw text before the next file is parsed; p holds what is needed from here on.
    in.bytes.reset();
    if (auto* rejected = std::get_if<model::RejectedFile>(&parsed)) {
      report.files_rejected.push_back(std::move(*rejected));
      continue;
    }
    Parsed& p = std::get<Parsed>(parsed);
    // Our own export coming back: nothing to learn, nothing to report.
    if (p.file.device.id == device_id_) continue;
    for (auto& d : p.dropped_notes) report.records_dropped.push_back(std::move(d));
    for (auto& d : normalise(p.file)) report.records_dropped.push_back(std::move(d));

    if (p.file.position && canon::is_verse(p.file.position->verse_id)) {
      const SyncFile& f = p.file;
      TRY(with_conn([&](db::Connection& conn) -> Result<void> {
        PeerPositions peers = TRY(position::read_peers_in(conn));
        auto it = peers.find(f.device.id);
        // Only a strictly later time replaces the stored position: with 500 stored, 500 changes
        // nothing and 501 does. This write does not belong to the file's later transaction and
        // remains even if its records fail to store.
        if (it != peers.end() && it->second.updated_at >= f.position->updated_at) return ok();
        std::optional<std::int64_t> offered;
        // Carried over, because the whole entry is replaced below.
        if (it != peers.end()) offered = it->second.offered_at;
        peers[f.device.id] = PeerPosition{f.device.name, f.position->verse_id, f.position->updated_at, offered};
        return position::write_peers_in(conn, peers);
      }));
    }
    device_names[p.file.device.id] = p.file.device.name;
    accepted.push_back(Accepted{std::move(p.file), std::move(in.name)});
  }
  // With no accepted file, the last import time and last report stay as they were.
  if (accepted.empty()) return report;

  // Phase 2: one merge and one transaction per file, against the result of the ones before. The
  // running result points into the local records and the files' lists, which all live until the end.
  const std::shared_ptr<const SyncFile> local = TRY(snapshot_records());
  std::vector<Snapshot> theirs;
  // Reserving up front keeps push_back from moving earlier snapshots while the running result
  // refers to them.
  theirs.reserve(accepted.size());
  Running running = Running::of(*local);
  // One moment serves every file and the recorded import time.
  const std::int64_t merge_now = now();
  for (Accepted& a : accepted) {
    theirs.push_back(take_lists(a.file));
    Step step = merge::merge_file(running, a.file, theirs.back(), merge_now);
    if (step.clock_warning) report.clock_warnings.push_back(std::move(*step.clock_warning));
    // Copied after the clock warning is added, so a failed store undoes the counts but keeps the
    // warning.
    const model::MergeReport restore = report;

    Result<void> stored = with_conn([&](db::Connection& conn) -> Result<void> {
      db::Transaction tx = TRY(db::Transaction::begin(conn));
      TRY(write_kind(conn, highlights_sql(), step.highlights, &report.highlights_added, &report.highlights_updated));
      TRY(write_kind(conn, notes_sql(), step.notes, &report.notes_added, &report.notes_updated));
      TRY(write_kind(conn, bookmarks_sql(), step.bookmarks, &report.bookmarks_added, &report.bookmarks_updated));
      TRY(write_kind(conn, groups_sql(), step.bookmark_groups, nullptr, nullptr));
      TRY(write_kind(conn, items_sql(), step.group_items, nullptr, nullptr));
      notes::ConflictRecorder conflicts(conn);
      for (const auto& loss : step.note_losses) {
        const SyncNote& n = loss.record;
        auto name = device_names.find(n.common.device_id);
        // A note may carry the id of a device that sent no file in this batch; its name is then
        // left empty.
        const std::string device_name = name == device_names.end() ? std::string() : name->second;
        const bool inserted = TRY(conflicts.record(n.id, notes::body_columns(n.body), n.common.updated_at,
                                                   n.common.device_id, device_name));
        if (inserted) bump(report.note_conflicts_recorded);
      }
      return tx.commit();
    });
    if (!stored) {
      // The counters were raised inside the transaction that failed, so they go back. running is
      // not advanced either, and the next file is merged as if this one had not come.
      report = restore;
      report.files_rejected.push_back(model::RejectedFile{
          a.file.device.id, a.name, "its records could not be stored: " + stored.error().message()});
      continue;
    }
    // Advanced only after the commit, so that it matches what the store holds.
    running = std::move(step.result);
    bump(report.files_read);
  }

  // Phase 3: outside any lock, so re-anchoring can read verse text first.
  TRY(kv::set_kv_i64(*this, apply::kLastImportAt, merge_now));
  // Runs after all files are in, since merged rows may carry anchors made against other verse
  // text.
  TRY(reanchor(verses, true));
  std::string text;
  model::write_json(text, report);
  // Saved last, so a stored report belongs to an import that also finished re-anchoring.
  TRY(kv::set_kv(*this, apply::kLastReport, text));
  return report;
}

// Unlike an unreadable entry given to merge_files, a read failure here is returned as an error and
// not as a rejected file. A path without a file name is shown whole.
Result<model::MergeReport> Store::import_annotations(const std::filesystem::path& path, const VerseText& verses) {
  std::string name = path.has_filename() ? sync::file_io::display(path.filename()) : sync::file_io::display(path);
  std::string bytes = TRY(sync::file_io::read_regular(path));
  std::vector<sync::InputFile> one;
  one.push_back(sync::InputFile::read(std::move(name), std::move(bytes)));
  return merge_files(std::move(one), verses);
}

}  // namespace ostrane::user
