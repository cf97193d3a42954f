// Note conflicts: losing note bodies, kept and never merged back.
#include <string>

#include "text/digest.hpp"
#include "user/notes.hpp"

namespace ostrane::user::notes {

// Stores losing note bodies under ids derived from their content, so recording the same loss twice
// leaves one row. conflict_id hashes the note, device, time and body; ConflictRecorder::record
// inserts under that id and tells from the change count whether the row was new. record_conflict
// is the one-off form of the same path.
std::string conflict_id(std::string_view note_id, const BodyColumns& body, std::int64_t updated_at,
                        std::string_view device_id) {
  // The separator keeps neighbouring fields apart: without it "ab" then "c" would hash like "a"
  // then "bc". Field order and separators are part of the id, so changing them gives known
  // conflicts new ids.
  static constexpr std::string_view SEP("\x1F", 1);
  text::Sha256 h;
  h.update(note_id);
  h.update(SEP);
  h.update(device_id);
  h.update(SEP);
  h.update(std::to_string(updated_at));
  h.update(SEP);
  h.update(body.kind);
  h.update(SEP);
  h.update(body.text);
  h.update(SEP);
  // A missing MIME type hashes like an empty one, and a missing blob like an empty blob. The
  // separator is still added.
  if (body.mime) h.update(*body.mime);
  h.update(SEP);
  if (body.blob && !body.blob->empty())
    h.update(std::string_view(reinterpret_cast<const char*>(body.blob->data()), body.blob->size()));
  // Keeps 32 of the 64 hex digits, which is 128 bits.
  return h.hex_digest().substr(0, 32);
}

Result<bool> record_conflict(db::Connection& conn, std::string_view note_id, const BodyColumns& body,
                             std::int64_t updated_at, std::string_view device_id, std::string_view device_name) {
  // Prepares the statement anew on each call; one ConflictRecorder kept over many records prepares
  // it once.
  return ConflictRecorder(conn).record(note_id, body, updated_at, device_id, device_name);
}

Result<bool> ConflictRecorder::record(std::string_view note_id, const BodyColumns& body, std::int64_t updated_at,
                                      std::string_view device_id, std::string_view device_name) {
  const std::string id = conflict_id(note_id, body, updated_at, device_id);
  if (!st_) {
    st_ = TRY(conn_.prepare(
        "INSERT OR IGNORE INTO note_conflicts (id, note_id, body_kind, body_text, body_blob, body_mime, updated_at, "
        "device_id, device_name, seen) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, 0)"));
  } else {
    // SQLite refuses new bindings on a statement that has been stepped and not reset.
    TRY(st_->reset());
  }
  db::Statement& st = *st_;
  TRY(st.bind_text(1, id));
  TRY(st.bind_text(2, note_id));
  TRY(st.bind_text(3, body.kind));
  TRY(st.bind_text(4, body.text));
  if (body.blob) {
    TRY(st.bind_blob(5, body.blob->data(), body.blob->size()));
  } else {
    // Bound explicitly because SQLite keeps bindings across a reset, and the previous record's
    // blob would otherwise be stored again.
    TRY(st.bind_null(5));
  }
  TRY(st.bind_opt_text(6, body.mime));
  TRY(st.bind_int(7, updated_at));
  TRY(st.bind_text(8, device_id));
  TRY(st.bind_text(9, device_name));
  TRY(st.run());
  // An ignored insert changes no row, so a duplicate gives false. This must be read before another
  // write on the connection.
  return conn_.changes() == 1;
}

}  // namespace ostrane::user::notes
