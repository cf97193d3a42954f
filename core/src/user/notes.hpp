#pragma once
// Notes: the body's four columns, and the note conflicts that keep losing bodies.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db/sqlite.hpp"
#include "ostrane/result.hpp"

namespace ostrane::user::notes {

// body_kind, body_text, body_blob, body_mime as stored.
struct BodyColumns {
  std::string kind;
  std::string text;
  std::optional<std::vector<unsigned char>> blob;
  std::optional<std::string> mime;
  bool operator==(const BodyColumns&) const = default;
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

}  // namespace ostrane::user::notes
