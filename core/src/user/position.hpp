#pragma once
// Reading positions: this device's place per scope (table reading_position), the last known
// "reader" positions of the other devices (the "peer_positions" setting) and the continue-
// reading offer built from them. The Store operations are declared in store.hpp.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "db/sqlite.hpp"
#include "ostrane/canon.hpp"
#include "ostrane/result.hpp"
#include "user/store.hpp"

namespace ostrane::user {

struct PeerPosition {
  std::string device_name;
  VerseId verse_id = 0;
  std::int64_t updated_at = 0;
  std::optional<std::int64_t> offered_at;  // the updated_at last offered; none when never offered
  bool operator==(const PeerPosition&) const = default;
};

namespace position {

inline constexpr std::string_view READER = "reader";
inline constexpr std::string_view PEER_POSITIONS_KEY = "peer_positions";

// Same book part and same chapter part.
bool same_chapter(VerseId a, VerseId b);

// Compact JSON, members by device id in byte order, each {"deviceName","verseId","updatedAt",
// "offeredAt"} with offeredAt null when absent.
std::string encode_peers(const PeerPositions& peers);
// None when the text is not such a map: not JSON, a key given twice, a wrong type or a
// missing "verseId" or "updatedAt". Other keys are ignored.
std::optional<PeerPositions> decode_peers(std::string_view text);

// The map over a connection the caller holds, for read-modify-write sequences (an import
// merging new peer positions, say): an absent or unreadable value is an empty map, a failed
// read an Error::Sqlite, so a caller never writes back over a value it could not read.
Result<PeerPositions> read_peers_in(db::Connection& conn);
Result<void> write_peers_in(db::Connection& conn, const PeerPositions& peers);

}  // namespace position
}  // namespace ostrane::user
