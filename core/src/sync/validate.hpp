#pragma once
// Fits a parsed annotations file to this build and the canon before it is merged.
#include <optional>
#include <string>
#include <vector>

#include "model/sync_records.hpp"
#include "sync/file.hpp"

namespace ostrane::sync {

// Drops records outside the canon or unrepresentable here, simplifies what can only be held in a
// simpler form, repairs late tombstones; every drop or change is reported, in a fixed order.
std::vector<model::DroppedRecord> normalise(SyncFile& file);

// A deletion dated after the last edit is re-dated to the edit, and reported.
void clamp_tombstone(const std::string& id, std::optional<VerseId> verse_id, std::int64_t updated_at,
                     std::optional<std::int64_t>& deleted_at, std::vector<model::DroppedRecord>& out);

// Canon tests of ids read from files: negative ids and out-of-range parts never pass.
bool is_canon_verse(VerseId id);
bool is_canon_chapter(VerseId id);
bool is_canon_book(VerseId id);
// 1-32 bytes, a lower-case letter first, then lower-case letters, digits and hyphens.
bool is_color_key(std::string_view key);

}  // namespace ostrane::sync
