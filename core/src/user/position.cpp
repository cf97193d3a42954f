/*
 * Stores this device's reading place per scope and the last known places of its peers, and picks a
 * peer's place to offer for continued reading. The peers live as one JSON text under a single
 * setting, so changing one entry means reading, editing and writing the whole map. set_position
 * keeps the old time while the reader stays in a chapter, and take_continue_offer compares that
 * time with the peers' times. An offer is recorded in the same map, so it is not made again until
 * that peer reports a later time.
 */
#include "user/position.hpp"

#include <limits>
#include <utility>
#include <vector>

#include "json/json.hpp"
#include "model/annotation_records.hpp"
#include "model/args.hpp"
#include "refs/format.hpp"
#include "user/kv.hpp"
#include "user/kv_checked.hpp"

namespace ostrane::user {

namespace position {

// The id is book * 1,000,000 + chapter * 1,000 + verse. For 43003016 the book is 43 and the
// chapter 43003 - 43000 = 3, so 43003036 is in the same chapter and 43004001 is not.
bool same_chapter(VerseId a, VerseId b) {
  const std::int64_t book_a = a / 1'000'000, book_b = b / 1'000'000;
  return book_a == book_b && (a / 1'000 - book_a * 1'000) == (b / 1'000 - book_b * 1'000);
}

std::string encode_peers(const PeerPositions& peers) {
  json::Writer w;
  w.begin_object();
  for (const auto& [id, p] : peers) {
    w.key(id).begin_object();
    w.key("deviceName").string(p.device_name);
    w.key("verseId").integer(p.verse_id);
    w.key("updatedAt").integer(p.updated_at);
    w.key("offeredAt");
    if (p.offered_at)
      w.integer(*p.offered_at);
    else
      w.null();
    w.end_object();
  }
  w.end_object();
  return w.take();
}

namespace {

// An unsigned value is tested against hi before the cast, so one above the signed range is refused
// rather than wrapped. lo is not looked at there, so callers must pass a lo of 0 or less and a hi
// that is not negative. Any other type, a fraction or a string say, gives none.
std::optional<std::int64_t> as_int(const json::Value& v, std::int64_t lo, std::int64_t hi) {
  if (v.type() == json::Value::Type::UInt) {
    if (v.as_u64() > static_cast<std::uint64_t>(hi)) return std::nullopt;
    return static_cast<std::int64_t>(v.as_u64());
  }
  if (v.type() == json::Value::Type::Int) {
    if (v.as_i64() < lo || v.as_i64() > hi) return std::nullopt;
    return v.as_i64();
  }
  return std::nullopt;
}

// Known keys are strict: a wrong type or a second occurrence refuses the entry. A missing
// "deviceName" is accepted and leaves the name empty.
std::optional<PeerPosition> decode_one(const json::Value& v) {
  if (!v.is_object()) return std::nullopt;
  PeerPosition p;
  bool seen_name = false, seen_verse = false, seen_updated = false, seen_offered = false;
  for (const auto& [key, value] : v.as_object()) {
    if (key == "deviceName") {
      if (seen_name || !value.is_string()) return std::nullopt;
      seen_name = true;
      p.device_name = value.as_string();
    } else if (key == "verseId") {
      auto n = as_int(value, std::numeric_limits<VerseId>::min(), std::numeric_limits<VerseId>::max());
      if (seen_verse || !n) return std::nullopt;
      seen_verse = true;
      p.verse_id = static_cast<VerseId>(*n);
    } else if (key == "updatedAt") {
      auto n = as_int(value, std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::max());
      if (seen_updated || !n) return std::nullopt;
      seen_updated = true;
      p.updated_at = *n;
    } else if (key == "offeredAt") {
      if (seen_offered) return std::nullopt;
      // Set before the null test, so a null followed by a second "offeredAt" is still refused.
      seen_offered = true;
      if (value.is_null()) continue;
      auto n = as_int(value, std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::max());
      if (!n) return std::nullopt;
      p.offered_at = *n;
    }
  }
  if (!seen_verse || !seen_updated) return std::nullopt;
  return p;
}

}  // namespace

std::optional<PeerPositions> decode_peers(std::string_view text) {
  auto parsed = json::parse(text);
  if (!parsed || !parsed->is_object()) return std::nullopt;
  PeerPositions peers;
  for (const auto& [id, value] : parsed->as_object()) {
    auto p = decode_one(value);
    // One bad entry refuses the whole map; no partial map is returned.
    if (!p) return std::nullopt;
    if (!peers.emplace(id, std::move(*p)).second) return std::nullopt;
  }
  return peers;
}

Result<PeerPositions> read_peers_in(db::Connection& conn) {
  auto text = TRY(kv::read_kv_checked(conn, PEER_POSITIONS_KEY));
  if (!text) return PeerPositions{};
  auto peers = decode_peers(*text);
  // Text that does not decode reads as no peers, so the next write replaces it. A failed read has
  // already left through TRY above.
  if (!peers) return PeerPositions{};
  return std::move(*peers);
}

Result<void> write_peers_in(db::Connection& conn, const PeerPositions& peers) {
  return kv::set_kv(conn, PEER_POSITIONS_KEY, encode_peers(peers));
}

}  // namespace position

namespace {

// None means there is no row for the scope; a failed query or an id out of range is an error.
// take_continue_offer relies on that difference, while get_position folds both into none.
Result<std::optional<model::Position>> read_position_in(db::Connection& conn, std::string_view scope) {
  db::Statement st = TRY(conn.prepare("SELECT scope, verse_id, updated_at FROM reading_position WHERE scope = ?1"));
  TRY(st.bind_text(1, scope));
  if (!TRY(st.step())) return std::optional<model::Position>{};
  model::Position p;
  p.scope = TRY(st.column_text(0));
  const std::int64_t verse = TRY(st.column_int(1));
  // Tested before the narrowing cast, which could otherwise turn a wide value into the id of some
  // other verse.
  if (verse < std::numeric_limits<VerseId>::min() || verse > std::numeric_limits<VerseId>::max())
    return Error::sqlite("reading_position.verse_id holds " + std::to_string(verse) +
                         ", outside the signed 32-bit range of a verse id");
  p.verse_id = static_cast<VerseId>(verse);
  p.updated_at = TRY(st.column_int(2));
  return std::optional<model::Position>(std::move(p));
}

}  // namespace

std::optional<model::Position> Store::get_position(std::string_view scope) {
  auto r = with_conn([&](db::Connection& conn) { return read_position_in(conn, scope); });
  if (!r) return std::nullopt;
  return std::move(r).value();
}

// For the reader scope, updated_at tells when the chapter was entered, not when the last verse was
// reached. With 43003016 stored at time 1000, setting 43003018 at 2000 stores the new verse but
// keeps 1000 and marks no change; setting 43004001 at 2000 stores 2000 and marks one. Other scopes
// take the current time and never mark a change.
Result<model::Position> Store::set_position(const model::SetPositionArgs& args) {
  if (!canon::is_verse(args.verse_id))
    return Error::invalid_annotation(annotation::Problem::range_not_in_canon(args.verse_id, args.verse_id));
  if (args.scope.empty()) return Error::invalid_annotation(annotation::Problem::position_needs_scope());

  const bool reader = args.scope == position::READER;
  const std::int64_t clock_now = now();
  bool chapter_changed = true;
  model::Position written{args.scope, args.verse_id, clock_now};
  TRY(with_conn([&](db::Connection& conn) -> Result<void> {
    if (reader) {
      // A stored position that cannot be read counts as none, as get_position reads it.
      auto stored = read_position_in(conn, position::READER);
      // The first test is for a failed read, the second for an absent row; either way the write
      // counts as a new chapter.
      if (stored && *stored && position::same_chapter((*stored)->verse_id, args.verse_id)) {
        written.updated_at = (*stored)->updated_at;
        chapter_changed = false;
      }
    }
    // A scope has one row, which is replaced in place; the first write for a scope inserts it.
    db::Statement st = TRY(conn.prepare(
        "INSERT INTO reading_position (scope, verse_id, updated_at) VALUES (?1, ?2, ?3) "
        "ON CONFLICT(scope) DO UPDATE SET verse_id = excluded.verse_id, updated_at = excluded.updated_at"));
    TRY(st.bind_text(1, written.scope));
    TRY(st.bind_int(2, written.verse_id));
    TRY(st.bind_int(3, written.updated_at));
    return st.run();
  }));
  // Reached only after the write succeeded, since TRY returns early on failure.
  if (reader && chapter_changed) mark_changed();
  return written;
}

// A failed read looks the same as an empty map here, so a caller that means to write the map back
// needs position::read_peers_in instead.
PeerPositions Store::peer_positions() {
  auto r = with_conn([](db::Connection& conn) { return position::read_peers_in(conn); });
  if (!r) return {};
  return std::move(r).value();
}

// Replaces the whole map, offered marks included; a peer left out of the argument is gone.
Result<void> Store::set_peer_positions(const PeerPositions& peers) {
  return with_conn([&](db::Connection& conn) { return position::write_peers_in(conn, peers); });
}

Result<std::optional<model::ContinueOffer>> Store::take_continue_offer() {
  // One hold of the lock across the read, the marks and the write, so an import's update of
  // the map cannot fall between them and be lost.
  return with_conn([&](db::Connection& conn) -> Result<std::optional<model::ContinueOffer>> {
    // A failed read must not pass for "no position": every peer would become a candidate
    // and be marked offered.
    const std::optional<model::Position> local = TRY(read_position_in(conn, position::READER));
    PeerPositions peers = TRY(position::read_peers_in(conn));

    std::vector<std::string> candidates;
    for (const auto& [id, p] : peers) {
      // A peer offered before comes up again once its updated_at passes the mark.
      const bool unoffered = !p.offered_at || *p.offered_at < p.updated_at;
      // Without a local place any unoffered peer qualifies. A peer in the same chapter, or one
      // that is not newer, is passed over and its mark stays as it was.
      const bool newer_elsewhere =
          !local || (local->updated_at < p.updated_at && !position::same_chapter(p.verse_id, local->verse_id));
      if (unoffered && newer_elsewhere) candidates.push_back(id);
    }
    if (candidates.empty()) return std::optional<model::ContinueOffer>{};

    // Ids come in ascending order, so ">=" lets a later (greater) id win a tie.
    const std::string* chosen = &candidates.front();
    for (const std::string& id : candidates)
      if (peers.at(id).updated_at >= peers.at(*chosen).updated_at) chosen = &id;

    // A copy, taken before the marks are set. chosen points into candidates, which no longer
    // grows, so it stays valid.
    const PeerPosition picked = peers.at(*chosen);
    // Every candidate is marked, not just the chosen one, or the runners-up would be offered one
    // after another on later calls. With peers at 2000 and 3000, the one at 3000 is offered and
    // both are marked.
    for (const std::string& id : candidates) {
      PeerPosition& p = peers.at(id);
      p.offered_at = p.updated_at;
    }
    // Written before the offer is built: if the marks cannot be stored, the caller gets the error
    // and no offer.
    TRY(position::write_peers_in(conn, peers));

    model::ContinueOffer offer;
    offer.device_id = *chosen;
    offer.device_name = picked.device_name;
    offer.verse_id = picked.verse_id;
    offer.updated_at = picked.updated_at;
    const std::int64_t book = picked.verse_id / 1'000'000;
    const std::int64_t chapter = picked.verse_id / 1'000 - book * 1'000;
    // A chapter that cannot be formatted leaves the reference empty; the offer is still made.
    offer.reference = refs::format::format_chapter(book, chapter, RefStyle::Full).value_or("");
    return std::optional<model::ContinueOffer>(std::move(offer));
  });
}

}  // namespace ostrane::user
