// Notes on verses, chapters and books.
#include "user/notes.hpp"

#include "text/digest.hpp"
#include "user/kv.hpp"
#include "user/rows.hpp"
#include "user/store.hpp"

namespace ostrane::user {

namespace notes {

// A text body leaves blob and mime null, while ink leaves the text empty and always has a blob
// value, even for no data. std::get throws on any other alternative, so a new kind of body needs
// its own branch here and in body_from_columns.
BodyColumns body_columns(const model::NoteBody& body) {
  if (const auto* t = std::get_if<model::NoteBody::Text>(&body.variant))
    return BodyColumns{"text", t->text, std::nullopt, std::nullopt};
  const auto& ink = std::get<model::NoteBody::Ink>(body.variant);
  return BodyColumns{"ink", "", std::vector<unsigned char>(ink.data.begin(), ink.data.end()), ink.mime};
}

// Loses what the model has no place for: a kind other than ink becomes plain text, and an ink
// row's null blob or mime becomes empty. preserve_unrepresentable_body depends on this loss to
// notice such rows.
model::NoteBody body_from_columns(const BodyColumns& c) {
  model::NoteBody body;
  if (c.kind == "ink") {
    model::NoteBody::Ink ink{};
    if (c.blob) ink.data.assign(c.blob->begin(), c.blob->end());
    ink.mime = c.mime.value_or(std::string());
    body.variant = std::move(ink);
  } else {
    body.variant = model::NoteBody::Text{c.text};
  }
  return body;
}

Result<AnchorColumns> AnchorColumns::resolve(VerseId verse, const VerseText& verses) {
  std::optional<std::string> text = verses.verse_text(verse);
  if (!text) return Error(Problem::verse_not_in_database(verse));
  AnchorColumns a;
  a.verse_id = verse;
  // The hash is taken before the move below, which gives the text away to quote.
  a.content_sha256 = anchors::verse_sha256(*text);
  a.quote = std::move(*text);
  return a;
}

// Converts the stored body to the model and back, and records the original as a conflict when the
// two differ. A row of kind 'audio' would come back as 'text', so its columns are kept before an
// edit replaces them; an ordinary text body comes back equal and gives false.
Result<bool> preserve_unrepresentable_body(db::Connection& conn, std::string_view note_id) {
  struct Stored {
    BodyColumns body;
    std::int64_t updated_at = 0;
    std::string device_id;
  };
  auto read = [&]() -> Result<std::optional<Stored>> {
    db::Statement st = TRY(conn.prepare(
        "SELECT body_kind, body_text, body_blob, body_mime, updated_at, device_id FROM notes WHERE id = ?1"));
    TRY(st.bind_text(1, note_id));
    if (!TRY(st.step())) return std::optional<Stored>{};
    Stored s;
    s.body.kind = TRY(st.column_text(0));
    s.body.text = TRY(st.column_text(1));
    s.body.blob = TRY(rows::read_opt_blob(st, 2));
    s.body.mime = TRY(st.column_opt_text(3));
    s.updated_at = TRY(st.column_int(4));
    s.device_id = TRY(st.column_text(5));
    return std::optional<Stored>(std::move(s));
  };
  auto stored = read();
  if (!stored || !*stored) return false;
  const Stored& s = **stored;
  if (body_columns(body_from_columns(s.body)) == s.body) return false;
  return record_conflict(conn, note_id, s.body, s.updated_at, s.device_id, "");
}

}  // namespace notes

namespace {

// The stored verse_id and scope of a target, or RangeNotInCanon over the computed id.
Result<std::pair<VerseId, const char*>> place_of(const model::NoteTarget& target) {
  if (const auto* v = std::get_if<model::NoteTarget::Verse>(&target.variant)) {
    if (!canon::is_verse(v->verse_id)) return Error(Problem::range_not_in_canon(v->verse_id, v->verse_id));
    return std::make_pair(v->verse_id, "verse");
  }
  if (const auto* c = std::get_if<model::NoteTarget::Chapter>(&target.variant)) {
    // The scope CHECK on notes wants a chapter id to end in 000 and a book id in 000000, as in
    // 1003000 and 1000000. The id is built before the canon test because the error carries it.
    const VerseId id = make_verse_id(c->book, c->chapter, 0);
    // Chapter 0 is refused by itself, since its id would be that of the whole book.
    if (!canon::book(c->book) || c->chapter == 0 || !canon::verse_count(c->book, c->chapter))
      return Error(Problem::range_not_in_canon(id, id));
    return std::make_pair(id, "chapter");
  }
  const auto& b = std::get<model::NoteTarget::Book>(target.variant);
  const VerseId id = make_verse_id(b.book, 0, 0);
  if (!canon::book(b.book)) return Error(Problem::range_not_in_canon(id, id));
  return std::make_pair(id, "book");
}

// The where text goes into the SQL as it stands, so callers pass fixed text with placeholders and
// bind the values.
std::string select_rows(const char* where) { return std::string("SELECT ") + NoteRow::COLUMNS + " FROM notes " + where; }

Result<std::vector<model::Note>> read_notes(db::Statement& st) {
  std::vector<model::Note> out;
  while (TRY(st.step())) out.push_back(TRY(NoteRow::from_row(st)).to_contract());
  return out;
}

// An edit keeps the stored offsets only while the note stays on the same verse and scope:
// offsets of another verse would be wrong, and a chapter or book note may hold none.
constexpr const char* UPSERT =
    "INSERT INTO notes (id, verse_id, quote, content_sha256, start_offset, end_offset, body_kind, body_text, "
    "body_blob, body_mime, stale, created_at, updated_at, deleted_at, device_id, content_version, scope) VALUES "
    "(?1, ?2, ?3, ?4, NULL, NULL, ?5, ?6, ?7, ?8, 0, ?9, ?10, NULL, ?11, ?12, ?13) ON CONFLICT(id) DO UPDATE SET "
    "verse_id = excluded.verse_id, quote = excluded.quote, content_sha256 = excluded.content_sha256, "
    "scope = excluded.scope, "
    "start_offset = CASE WHEN notes.verse_id = excluded.verse_id AND notes.scope = excluded.scope "
    "THEN notes.start_offset ELSE NULL END, "
    "end_offset = CASE WHEN notes.verse_id = excluded.verse_id AND notes.scope = excluded.scope "
    "THEN notes.end_offset ELSE NULL END, "
    "body_kind = excluded.body_kind, body_text = excluded.body_text, body_blob = excluded.body_blob, "
    "body_mime = excluded.body_mime, stale = 0, updated_at = excluded.updated_at, deleted_at = NULL, "
    "device_id = excluded.device_id, content_version = excluded.content_version";

}  // namespace

// Without an id this creates a note; with one it edits that note, and an unknown id gives
// not_found instead of a new row. The lookup does not filter on deleted_at and UPSERT clears it,
// so editing a deleted note brings it back.
Result<model::Note> Store::upsert_note(const model::UpsertNoteArgs& args, const VerseText& verses) {
  const std::pair<VerseId, const char*> place = TRY(place_of(args.target));
  const VerseId verse_id = place.first;
  const char* const scope = place.second;
  // Chapter and book notes keep this empty quote and hash; the table's CHECK refuses a quote on
  // them.
  notes::AnchorColumns anchor{verse_id, "", ""};
  // The verse text is read before the mutex is taken.
  if (std::string_view(scope) == "verse") anchor = TRY(notes::AnchorColumns::resolve(verse_id, verses));
  const notes::BodyColumns body = notes::body_columns(args.body);
  const std::int64_t stamp = now();

  auto written = with_conn([&](db::Connection& c) -> Result<model::Note> {
    // One transaction spans the lookup, the conflict copy, the write and the read-back, so an
    // early return from any of them leaves the note as it was.
    db::Transaction tx = TRY(db::Transaction::begin(c));
    std::string id;
    std::int64_t created_at = stamp, updated_at = stamp;
    if (args.id) {
      db::Statement st = TRY(c.prepare("SELECT created_at, updated_at FROM notes WHERE id = ?1"));
      TRY(st.bind_text(1, *args.id));
      if (!TRY(st.step())) return Error::not_found("note " + *args.id);
      created_at = TRY(st.column_int(0));
      updated_at = rewrite_stamp(stamp, TRY(st.column_int(1)));
      // Has to come before the upsert, which overwrites the body columns this reads.
      TRY(notes::preserve_unrepresentable_body(c, *args.id));
      id = *args.id;
    } else {
      id = text::uuid_v7(stamp);
    }
    db::Statement ins = TRY(c.prepare(UPSERT));
    TRY(ins.bind_text(1, id));
    TRY(ins.bind_int(2, anchor.verse_id));
    TRY(ins.bind_text(3, anchor.quote));
    TRY(ins.bind_text(4, anchor.content_sha256));
    TRY(ins.bind_text(5, body.kind));
    TRY(ins.bind_text(6, body.text));
    if (body.blob) {
      TRY(ins.bind_blob(7, body.blob->data(), body.blob->size()));
    } else {
      TRY(ins.bind_null(7));
    }
    TRY(ins.bind_opt_text(8, body.mime));
    // Counts only for a new row: the conflict branch of UPSERT does not set created_at.
    TRY(ins.bind_int(9, created_at));
    TRY(ins.bind_int(10, updated_at));
    TRY(ins.bind_text(11, device_id_));
    TRY(ins.bind_text(12, content_version_));
    TRY(ins.bind_text(13, scope));
    TRY(ins.run());

    // Reading the row back returns what the table now holds, including offsets that the upsert
    // kept and the arguments do not carry. It happens before the commit, so a failure here still
    // undoes the write.
    db::Statement back = TRY(c.prepare(select_rows("WHERE id = ?1")));
    TRY(back.bind_text(1, id));
    if (!TRY(back.step())) return Error::sqlite("the written note could not be read back");
    model::Note note = TRY(NoteRow::from_row(back)).to_contract();
    TRY(tx.commit());
    return note;
  });
  if (written) mark_changed();
  return written;
}

// Keeps the row and its body and only marks it deleted. The same stamp goes into both columns,
// which satisfies the CHECK that deleted_at is not later than updated_at. A note already deleted
// is not matched, so its first deletion time stays and the result is false, as for an unknown id.
Result<bool> Store::delete_note(std::string_view id) {
  const std::int64_t stamp = now();
  auto deleted = with_conn([&](db::Connection& c) -> Result<bool> {
    db::Statement st = TRY(c.prepare(
        "UPDATE notes SET deleted_at = ?1, updated_at = ?1, device_id = ?2 WHERE id = ?3 AND deleted_at IS NULL"));
    TRY(st.bind_int(1, stamp));
    TRY(st.bind_text(2, device_id_));
    TRY(st.bind_text(3, id));
    TRY(st.run());
    return c.changes() == 1;
  });
  if (deleted) mark_changed();
  return deleted;
}

// Both ends are included, and chapter and book notes are matched by their own ids. A range from
// 1001001 to 1002005 takes in the note on chapter 2 (1002000) but not the one on chapter 1
// (1001000).
Result<std::vector<model::Note>> Store::list_notes(const VerseRange& range) {
  return with_conn([&](db::Connection& c) -> Result<std::vector<model::Note>> {
    db::Statement st = TRY(c.prepare(
        select_rows("WHERE verse_id BETWEEN ?1 AND ?2 AND deleted_at IS NULL ORDER BY verse_id, created_at, id")));
    TRY(st.bind_int(1, range.start));
    TRY(st.bind_int(2, range.end));
    return read_notes(st);
  });
}

// Ordering by verse_id puts a book's notes before those of its chapters, and a chapter's before
// those of its verses.
Result<std::vector<model::Note>> Store::list_all_notes() {
  return with_conn([&](db::Connection& c) -> Result<std::vector<model::Note>> {
    db::Statement st = TRY(c.prepare(select_rows("WHERE deleted_at IS NULL ORDER BY verse_id, created_at, id")));
    return read_notes(st);
  });
}

// Returns only conflicts not yet seen, newest first. The column numbers below follow the order of
// the SELECT list, so the two must change together.
Result<std::vector<model::NoteConflict>> Store::list_note_conflicts() {
  return with_conn([&](db::Connection& c) -> Result<std::vector<model::NoteConflict>> {
    db::Statement st = TRY(c.prepare(
        "SELECT id, note_id, body_kind, body_text, body_blob, body_mime, updated_at, device_id, device_name, seen "
        "FROM note_conflicts WHERE seen = 0 ORDER BY updated_at DESC, id"));
    std::vector<model::NoteConflict> out;
    while (TRY(st.step())) {
      model::NoteConflict k;
      k.id = TRY(st.column_text(0));
      k.note_id = TRY(st.column_text(1));
      notes::BodyColumns body{TRY(st.column_text(2)), TRY(st.column_text(3)), TRY(rows::read_opt_blob(st, 4)),
                              TRY(st.column_opt_text(5))};
      // A body of a kind the model lacks shows up here as its text alone; the row keeps the rest.
      k.body = notes::body_from_columns(body);
      k.updated_at = TRY(st.column_int(6));
      k.device_id = TRY(st.column_text(7));
      k.device_name = TRY(st.column_text(8));
      k.seen = TRY(rows::read_flag(st, 9));
      out.push_back(std::move(k));
    }
    return out;
  });
}

// Stores under the prefixed key, so theme is written as pref.theme and a preference cannot
// overwrite a setting whose key lacks that prefix. A refused key returns before anything is
// written.
Result<void> Store::set_pref(const model::SetPrefArgs& args) {
  const std::string key = TRY(kv::check_pref_key(args.key));
  return kv::set_kv(*this, key, args.value);
}

}  // namespace ostrane::user
