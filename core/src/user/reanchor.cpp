// Re-anchoring: checks stored anchors against the current verse text, moves the ones whose
// words are found again and marks the others stale.
#include <map>
#include <vector>

#include "user/anchors.hpp"
#include "user/kv.hpp"
#include "user/rows.hpp"
#include "user/store.hpp"

namespace ostrane::user {

namespace {

// What a row looked like when read; an update applies only while the row still matches it.
struct Planned {
  // Chooses the table to update: notes when true, highlights when false.
  bool note = false;
  std::string id;
  // From here to end_offset are the values the guard compares with the row at write time.
  std::int64_t updated_at = 0;
  std::string content_sha256;
  std::string quote;
  std::optional<std::uint32_t> start_offset, end_offset;
  anchors::Resolution outcome;
};

// Copies the matching rows out in one use of the connection. The SQL must have a ?1 for the
// filter; without a filter its "?1 IS NULL" arm lets every version through.
template <class Row>
Result<std::vector<Row>> read_rows(Store& store, const std::string& sql, const std::optional<std::string>& filter) {
  return store.with_conn([&](db::Connection& c) -> Result<std::vector<Row>> {
    db::Statement st = TRY(c.prepare(sql));
    TRY(st.bind_opt_text(1, filter));
    std::vector<Row> out;
    while (TRY(st.step())) out.push_back(TRY(Row::from_row(st)));
    return out;
  });
}

// The guard every update carries: the row is live and still holds what was read.
constexpr const char* GUARD =
    " AND deleted_at IS NULL AND updated_at = :g1 AND content_sha256 = :g2 AND quote = :g3"
    " AND start_offset IS :g4 AND end_offset IS :g5";

// One set per table, with a statement for each kind of outcome; reanchor reuses them for all
// planned rows.
struct Updates {
  db::Statement unchanged, moved, lost;
};

// The table name is joined into the SQL because SQLite cannot bind identifiers. None of the three
// statements sets updated_at.
Result<Updates> prepare_updates(db::Connection& c, const std::string& table, const std::string& extra_guard) {
  const std::string guard = std::string(GUARD) + extra_guard;
  Updates u;
  u.unchanged = TRY(c.prepare("UPDATE " + table + " SET stale = 0, content_version = ?1 WHERE id = ?2" + guard));
  u.moved = TRY(c.prepare("UPDATE " + table +
                          " SET content_sha256 = ?1, start_offset = ?2, end_offset = ?3, stale = 0, "
                          "content_version = ?4 WHERE id = ?5" +
                          guard));
  // content_version stays as it was, so a row last confirmed against another version is picked up
  // again by a later filtered pass.
  u.lost = TRY(c.prepare("UPDATE " + table + " SET stale = 1 WHERE id = ?1" + guard));
  return u;
}

// SQLite numbers the named parameters after the highest ?N, so :g1 is 3 in unchanged, 6 in moved
// and 2 in lost. Looking them up by name lets one function serve all three.
Result<void> bind_guard(db::Statement& st, const Planned& p) {
  auto index = [&](const char* name) { return sqlite3_bind_parameter_index(st.handle(), name); };
  TRY(st.bind_int(index(":g1"), p.updated_at));
  TRY(st.bind_text(index(":g2"), p.content_sha256));
  TRY(st.bind_text(index(":g3"), p.quote));
  // An anchor without offsets binds null, which the guard compares with IS; with "=" such a row
  // would never match.
  TRY(st.bind_opt_int(index(":g4"), p.start_offset ? std::optional<std::int64_t>(*p.start_offset) : std::nullopt));
  TRY(st.bind_opt_int(index(":g5"), p.end_offset ? std::optional<std::int64_t>(*p.end_offset) : std::nullopt));
  return ok();
}

// Runs one guarded update; true when it changed the one row.
Result<bool> run_guarded(db::Connection& c, db::Statement& st, const Planned& p) {
  TRY(bind_guard(st, p));
  TRY(st.run());
  // Zero when the row changed after it was read. A highlight read at updated_at 500 and edited to
  // 600 meanwhile matches nothing, keeps the edit and is not counted.
  const bool one = c.changes() == 1;
  TRY(st.reset());
  return one;
}

}  // namespace

// Works in three steps: read the rows, resolve their anchors against the verse texts without
// holding the connection, then write under one lock and one transaction. Rows may change between
// the first and last step, which is why each update is guarded.
Result<ReanchorCounts> Store::reanchor(const VerseText& verses, bool only_other_versions) {
  const std::string v = content_version_;
  const std::optional<std::string> filter = only_other_versions ? std::optional<std::string>(v) : std::nullopt;
  // Taken before the rows are read, so that the comparison further down notices a change made
  // during the reads.
  const DataToken token = TRY(data_token());
  bool none_before = false;
  {
    std::lock_guard<std::mutex> g(reanchor_mu_);
    // Filtered and unfiltered passes have separate slots: finding no rows of other versions does
    // not mean there are no rows at all.
    none_before = reanchor_none_[only_other_versions] == token;
  }
  if (none_before) {
    // A failure of the verse source is reported even when there is nothing to check.
    if (auto failure = verses.read_failure()) return std::move(*failure);
    return ReanchorCounts{};
  }

  const auto highlights = TRY(read_rows<HighlightRow>(
      *this,
      std::string("SELECT ") + HighlightRow::COLUMNS +
          " FROM highlights WHERE deleted_at IS NULL AND (?1 IS NULL OR content_version <> ?1)",
      filter));
  const auto notes = TRY(read_rows<NoteRow>(
      *this,
      std::string("SELECT ") + NoteRow::COLUMNS +
          " FROM notes WHERE deleted_at IS NULL AND scope = 'verse' AND (?1 IS NULL OR content_version <> ?1)",
      filter));

  // Verse texts are fetched with the mutex released: the content lock is never held with it.
  std::map<VerseId, std::optional<std::string>> texts;
  auto text_of = [&](VerseId id) -> const std::optional<std::string>& {
    auto it = texts.find(id);
    if (it == texts.end()) it = texts.emplace(id, verses.verse_text(id)).first;
    return it->second;
  };
  std::vector<Planned> plan;
  plan.reserve(highlights.size() + notes.size());
  auto add = [&](bool note, const auto& row) {
    anchors::Resolution outcome = anchors::resolve_text(row.anchor(), text_of(row.verse_id));
    // An unchanged anchor that is in place and confirmed against this version needs no write.
    if (outcome.kind == anchors::Resolution::Kind::Unchanged && !row.stale && row.content_version == v) return;
    plan.push_back(Planned{note, row.id, row.updated_at, row.content_sha256, row.quote, row.start_offset,
                           row.end_offset, std::move(outcome)});
  };
  // "Nothing to check" is remembered only if the token is still the one from the start. Otherwise
  // a row added meanwhile could be skipped by later calls.
  if (highlights.empty() && notes.empty() && TRY(data_token()) == token) {
    std::lock_guard<std::mutex> g(reanchor_mu_);
    reanchor_none_[only_other_versions] = token;
  }
  for (const auto& r : highlights) add(false, r);
  for (const auto& r : notes) add(true, r);
  // A text that could not be read is not a text that changed: write nothing.
  if (auto failure = verses.read_failure()) return std::move(*failure);

  ReanchorCounts counts;
  if (plan.empty()) return counts;

  // Declared before the transaction and the statements, so those are destroyed first, while the
  // lock is still held.
  LockedConn c = lock();
  db::Transaction tx = TRY(db::Transaction::begin(c.get()));
  Updates hl = TRY(prepare_updates(c.get(), "highlights", ""));
  Updates nt = TRY(prepare_updates(c.get(), "notes", " AND scope = 'verse'"));
  for (const Planned& p : plan) {
    Updates& u = p.note ? nt : hl;
    switch (p.outcome.kind) {
      case anchors::Resolution::Kind::Unchanged:
        TRY(u.unchanged.bind_text(1, v));
        TRY(u.unchanged.bind_text(2, p.id));
        // The result is dropped: confirming an anchor in place is not part of the counts.
        TRY(run_guarded(c.get(), u.unchanged, p));
        break;
      case anchors::Resolution::Kind::Moved: {
        const auto& span = p.outcome.span;
        TRY(u.moved.bind_text(1, p.outcome.content_sha256));
        // Without a span both offsets are stored as null.
        TRY(u.moved.bind_opt_int(2, span ? std::optional<std::int64_t>(span->start_offset) : std::nullopt));
        TRY(u.moved.bind_opt_int(3, span ? std::optional<std::int64_t>(span->end_offset) : std::nullopt));
        TRY(u.moved.bind_text(4, v));
        TRY(u.moved.bind_text(5, p.id));
        if (TRY(run_guarded(c.get(), u.moved, p))) ++counts.moved;
        break;
      }
      case anchors::Resolution::Kind::Lost:
        TRY(u.lost.bind_text(1, p.id));
        if (TRY(run_guarded(c.get(), u.lost, p))) ++counts.flagged;
        break;
    }
  }
  // The counts are returned only once the commit has succeeded.
  TRY(tx.commit());
  return counts;
}

// Runs the unfiltered pass once per content version. The version is recorded only after the pass
// succeeds, so a failed one is tried again on the next call.
Result<ReanchorCounts> Store::reanchor_if_content_changed(const VerseText& verses) {
  const auto seen = kv::get_kv(*this, "content_version_seen");
  if (seen && *seen == content_version_) return ReanchorCounts{};
  const ReanchorCounts counts = TRY(reanchor(verses, false));
  TRY(kv::set_kv(*this, "content_version_seen", content_version_));
  return counts;
}

}  // namespace ostrane::user
