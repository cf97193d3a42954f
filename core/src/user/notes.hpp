#pragma once
// Notes: the body's four columns, and the note conflicts that keep losing bodies.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db/sqlite.hpp"
#include "model/note_target.hpp"
#include "ostrane/canon.hpp"
#include "ostrane/result.hpp"
#include "user/anchors.hpp"

namespace ostrane::user::notes {

// body_kind, body_text, body_blob, body_mime as stored.
struct BodyColumns {
  std::string kind;
  std::string text;
  std::optional<std::vector<unsigned char>> blob;
  std::optional<std::string> mime;
  bool operator==(const BodyColumns&) const = default;
};

// A text body is ("text", text, none, none), an ink body ("ink", "", bytes, type). The sync
// merge writes and fingerprints exactly these four values.
BodyColumns body_columns(const model::NoteBody& body);
// "ink" gives an ink body (absent blob or mime read as empty); every other kind, known or not,
// a text body holding the text. Exact only for columns body_columns could have written.
model::NoteBody body_from_columns(const BodyColumns& columns);

// What a note write stores of its target's anchor. A chapter or book note has an empty quote
// and digest.
struct AnchorColumns {
  VerseId verse_id = 0;
  std::string quote;
  std::string content_sha256;
  // A verse note's anchor: the verse's whole text and its digest; VerseNotInDatabase when the
  // text source has none.
  static Result<AnchorColumns> resolve(VerseId verse, const VerseText& verses);
};

// 32 lower-case hex digits: the first half of the SHA-256 over the note id, device id,
// updated_at, kind, text, mime and blob, the first six each followed by 0x1F. The device name
// takes no part.
std::string conflict_id(std::string_view note_id, const BodyColumns& body, std::int64_t updated_at,
                        std::string_view device_id);

// Keeps a losing body as an unseen conflict, on the connection the caller holds (usually
// inside its transaction). True when a row was stored, false when the same conflict was
// already there. The note must exist (the reference is enforced).
Result<bool> record_conflict(db::Connection& conn, std::string_view note_id, const BodyColumns& body,
                             std::int64_t updated_at, std::string_view device_id, std::string_view device_name);

// record_conflict for many conflicts in a row (a merge keeps one per lost note): the statement is
// prepared once.
class ConflictRecorder {
 public:
  explicit ConflictRecorder(db::Connection& conn) : conn_(conn) {}
  Result<bool> record(std::string_view note_id, const BodyColumns& body, std::int64_t updated_at,
                      std::string_view device_id, std::string_view device_name);

 private:
  db::Connection& conn_;
  std::optional<db::Statement> st_;
};

// Before an edit overwrites the stored body of note_id: when that body is one this build could
// not write back unchanged (an unknown kind, stray columns), keeps it as a conflict. A failed
// read counts as nothing to keep; only a failed insert is an error.
Result<bool> preserve_unrepresentable_body(db::Connection& conn, std::string_view note_id);

}  // namespace ostrane::user::notes
