// Reading positions, the peer-position map and the continue-reading offer.
#include <gtest/gtest.h>

#include "model/annotation_records.hpp"
#include "model/args.hpp"
#include "store_fixture.hpp"
#include "user/kv.hpp"
#include "user/position.hpp"

using namespace ostrane;
using namespace store_test;
using user::PeerPosition;
using user::PeerPositions;
namespace position = ostrane::user::position;

namespace {

// The clock is set by hand because set_position takes updated_at from it, and offers depend on
// comparing that time with the times of the peers. Peer maps are stored whole, either through
// set_peer_positions or as raw text under their key, and take() then runs the offer against
// whatever is stored.
class Positions : public ::testing::Test {
 protected:
  void SetUp() override { store = open_store(dir.file("a.sqlite"), clock); }

  model::Position set(const std::string& scope, VerseId verse) {
    auto r = store->set_position(model::SetPositionArgs{scope, verse});
    EXPECT_TRUE(r.ok()) << (r.ok() ? "" : r.error().message());
    return r ? *r : model::Position{};
  }
  // The clock must be set before the write, which takes its time from it. The given time is sure
  // to be stored only for a first position or a change of chapter, since a move inside the chapter
  // keeps the old time.
  void set_local(VerseId verse, std::int64_t at) {
    clock.set(at);
    set("reader", verse);
  }
  // The outer result tells failure, the inner optional tells that there is nothing to offer.
  // Taking is not a plain read: it marks the candidates in the stored map, so a second call can
  // answer differently.
  std::optional<model::ContinueOffer> take() {
    auto r = store->take_continue_offer();
    EXPECT_TRUE(r.ok()) << (r.ok() ? "" : r.error().message());
    return r ? *r : std::nullopt;
  }
  // Writes past encode_peers, so that text the encoder would not produce can be stored.
  void put_raw(const std::string& value) {
    ASSERT_TRUE(user::kv::set_kv(*store, "peer_positions", value).ok());
  }

  TempDir dir;
  TestClock clock;
  std::unique_ptr<user::Store> store;
};

TEST_F(Positions, ReaderMovesInsideAChapterKeepTheirTime) {
  clock.set(5'000);
  const auto before = store->change_count.load();
  EXPECT_EQ(set("reader", 43003016), (model::Position{"reader", 43003016, 5'000}));
  EXPECT_EQ(store->change_count.load(), before + 1);

  clock.set(6'000);
  // 43003016 and 43003020 are both in book 43, chapter 3. The new verse is stored, but the time
  // stays 5'000 and no change is counted.
  EXPECT_EQ(set("reader", 43003020), (model::Position{"reader", 43003020, 5'000}));
  EXPECT_EQ(store->change_count.load(), before + 1);
  EXPECT_EQ(store->get_position("reader"), (model::Position{"reader", 43003020, 5'000}));

  clock.set(7'000);
  // Chapter 4 is a new chapter, so this write takes the current time and counts as a change.
  EXPECT_EQ(set("reader", 43004001), (model::Position{"reader", 43004001, 7'000}));
  EXPECT_EQ(store->change_count.load(), before + 2);

  // Other scopes stamp every write and record no change.
  clock.set(8'000);
  set("side", 43004001);
  clock.set(9'000);
  // The same chapter as the write before, yet the time advances: keeping the time is a rule of the
  // reader scope.
  EXPECT_EQ(set("side", 43004002).updated_at, 9'000);
  EXPECT_EQ(store->change_count.load(), before + 2);
  EXPECT_EQ(store->get_position("nowhere"), std::nullopt);
}

TEST_F(Positions, RefusedPositions) {
  struct Case {
    std::string scope;
    VerseId verse;
    user::annotation::Problem::Kind want;
  } cases[] = {
      {"", 43003016, user::annotation::Problem::Kind::PositionNeedsScope},
      {"", 43003000, user::annotation::Problem::Kind::RangeNotInCanon},  // the canon is checked first
      {"reader", 67001001, user::annotation::Problem::Kind::RangeNotInCanon},
      {"reader", 43022001, user::annotation::Problem::Kind::RangeNotInCanon},
      {"reader", 0, user::annotation::Problem::Kind::RangeNotInCanon},
  };
  for (const auto& c : cases) {
    auto r = store->set_position(model::SetPositionArgs{c.scope, c.verse});
    ASSERT_FALSE(r.ok());
    // Guards the dereference of problem() on the next line.
    ASSERT_NE(r.error().problem(), nullptr);
    EXPECT_EQ(r.error().problem()->kind(), c.want) << c.verse;
  }
  // None of the refused writes may leave a row or count as a change.
  EXPECT_EQ(store->get_position("reader"), std::nullopt);
  EXPECT_EQ(store->change_count.load(), 0u);
}

TEST(PeerMap, CompactSortedForm) {
  PeerPositions peers;
  peers["zz"] = PeerPosition{"Z", 1001001, 5, std::nullopt};
  peers["aa"] = PeerPosition{"A \"one\"", 43003016, 9, 9};
  const std::string text = position::encode_peers(peers);
  // The text is compared byte for byte: devices sorted by id, fields in a fixed order, no spaces,
  // and a missing mark written as an explicit null.
  EXPECT_EQ(text,
            "{\"aa\":{\"deviceName\":\"A \\\"one\\\"\",\"verseId\":43003016,\"updatedAt\":9,\"offeredAt\":9},"
            "\"zz\":{\"deviceName\":\"Z\",\"verseId\":1001001,\"updatedAt\":5,\"offeredAt\":null}}");
  EXPECT_EQ(position::decode_peers(text), peers);
  EXPECT_EQ(position::encode_peers({}), "{}");
}

// A flawed entry makes the whole text unreadable; it is not skipped to leave an empty map, which
// "{}" shows to be a valid value of its own. Repeated keys are refused at both levels, even when
// the two entries are identical, so no copy wins silently.
TEST(PeerMap, StrictReading) {
  struct Case {
    const char* text;
    bool readable;
  } cases[] = {
      {R"({"d":{"updatedAt":2,"verseId":1001001,"extra":[1]}})", true},  // any order, other keys ignored
      {R"({"d":{"verseId":1001001,"updatedAt":2,"offeredAt":null,"deviceName":"x"}})", true},
      {R"({})", true},
      {"not json", false},
      {R"([])", false},
      {R"({"d":{"verseId":1001001}})", false},                         // updatedAt missing
      {R"({"d":{"updatedAt":2}})", false},                             // verseId missing
      {R"({"d":{"verseId":1001001,"updatedAt":2,"updatedAt":3}})", false},
      {R"({"d":{"verseId":1001001,"updatedAt":2},"d":{"verseId":1001001,"updatedAt":2}})", false},
      {R"({"d":{"verseId":"1001001","updatedAt":2}})", false},
      {R"({"d":{"verseId":1001001,"updatedAt":2.5}})", false},
      {R"({"d":{"verseId":4294967296,"updatedAt":2}})", false},        // past 32 bits
      {R"({"d":{"verseId":1001001,"updatedAt":2,"deviceName":null}})", false},
      {R"({"d":{"verseId":1001001,"updatedAt":2,"offeredAt":"1"}})", false},
      {R"({"d":5})", false},
  };
  for (const auto& c : cases) EXPECT_EQ(position::decode_peers(c.text).has_value(), c.readable) << c.text;
  auto one = position::decode_peers(R"({"d":{"updatedAt":2,"verseId":1001001}})");
  ASSERT_TRUE(one);
  // An absent deviceName reads as an empty string, though an explicit null is refused above. For
  // offeredAt, absent and null both mean no mark.
  EXPECT_EQ(one->at("d"), (PeerPosition{"", 1001001, 2, std::nullopt}));
}

TEST_F(Positions, UnreadablePeerMapsOfferNothing) {
  // Both values are text that can be fetched but not decoded. That counts as an empty map, and
  // take() succeeds without an offer; a value that cannot even be fetched as text is an error
  // instead.
  for (const char* raw : {"not json", R"({"a":{"verseId":45001001}})"}) {
    put_raw(raw);
    EXPECT_TRUE(store->peer_positions().empty()) << raw;
    EXPECT_EQ(take(), std::nullopt) << raw;
  }
}

TEST_F(Positions, OfferPicksTheNewestOtherChapterAndMarksEveryCandidate) {
  set_local(43003016, 1'000);
  PeerPositions peers;
  peers["A"] = PeerPosition{"Alpha", 45001001, 2'000, std::nullopt};
  peers["B"] = PeerPosition{"Beta", 46001001, 3'000, std::nullopt};
  // The newest of the three, but in the chapter where the local reader already is, so it is no
  // candidate. The offer goes to B, whose 3'000 beats A's 2'000.
  peers["C"] = PeerPosition{"Gamma", 43003010, 4'000, std::nullopt};
  ASSERT_TRUE(store->set_peer_positions(peers).ok());

  auto offer = take();
  ASSERT_TRUE(offer);
  EXPECT_EQ(*offer, (model::ContinueOffer{"B", "Beta", 46001001, "1 Corinthians 1", 3'000}));
  const PeerPositions after = store->peer_positions();
  // The mark is the peer's own updated_at, not the time of the offer. A is marked although only B
  // was offered, so A does not turn up on the next call; C was no candidate and stays unmarked.
  EXPECT_EQ(after.at("A").offered_at, 2'000);
  EXPECT_EQ(after.at("B").offered_at, 3'000);
  EXPECT_EQ(after.at("C").offered_at, std::nullopt);
  // Both marks now equal their peers' times, which leaves no candidate.
  EXPECT_EQ(take(), std::nullopt);

  // A newer position of A, as an import writes it, is offered again.
  PeerPositions newer = after;
  // 5'000 is past A's mark of 2'000, so A counts again, while B's mark still equals its time.
  newer["A"].updated_at = 5'000;
  newer["A"].verse_id = 45002001;
  ASSERT_TRUE(store->set_peer_positions(newer).ok());
  offer = take();
  ASSERT_TRUE(offer);
  EXPECT_EQ(offer->device_id, "A");
  EXPECT_EQ(offer->reference, "Romans 2");
}

// A peer counts when its time is strictly later than the local one and it has no mark or one older
// than its time. Mark 9 with time 10 still counts; mark 5 with time 5 does not, nor does time 50
// against a local 50.
TEST_F(Positions, Candidates) {
  struct Case {
    const char* name;
    // Verse and time of the local reader position; nullopt leaves the store without one.
    std::optional<std::pair<VerseId, std::int64_t>> local;
    PeerPositions peers;
    std::optional<std::string> offered;
  } cases[] = {
      {"equal times go to the greater id",
       std::nullopt,
       {{"a", {"", 1001001, 50, std::nullopt}}, {"b", {"", 2001001, 50, std::nullopt}}},
       "b"},
      {"a peer as old as local is no candidate",
       std::pair<VerseId, std::int64_t>{43003016, 50},
       {{"a", {"", 1001001, 50, std::nullopt}}},
       std::nullopt},
      {"without a local position every unoffered peer counts",
       std::nullopt,
       {{"a", {"", 43003001, 10, std::nullopt}}, {"b", {"", 1001001, 5, 5}}},
       "a"},
      {"an old mark does not hide a newer time",
       std::nullopt,
       {{"a", {"", 1001001, 10, 9}}},
       "a"},
  };
  for (const auto& c : cases) {
    // A new store for each case, since a local position or marks left by one case would change the
    // next.
    TempDir d;
    auto s = open_store(d.file("c.sqlite"), clock);
    if (c.local) {
      clock.set(c.local->second);
      ASSERT_TRUE(s->set_position(model::SetPositionArgs{"reader", c.local->first}).ok());
    }
    ASSERT_TRUE(s->set_peer_positions(c.peers).ok());
    auto r = s->take_continue_offer();
    ASSERT_TRUE(r.ok());
    if (c.offered) {
      // Checks that there is an offer before the next line dereferences it.
      ASSERT_TRUE(*r) << c.name;
      EXPECT_EQ((*r)->device_id, *c.offered) << c.name;
    } else {
      EXPECT_EQ(*r, std::nullopt) << c.name;
    }
  }
}

TEST_F(Positions, OfferOutsideTheCanonHasNoReference) {
  // Book 70 is outside the canon. set_position refuses such a verse, but the peer map accepts it,
  // and the offer is still made with an empty reference.
  ASSERT_TRUE(store->set_peer_positions({{"x", {"X", 70001001, 10, std::nullopt}}}).ok());
  auto offer = take();
  ASSERT_TRUE(offer);
  EXPECT_EQ(offer->reference, "");
  EXPECT_EQ(offer->verse_id, 70001001);
}

TEST_F(Positions, FailedReadLeavesTheMapAlone) {
  // The map stays readable, but the local position cannot be read: no offer, no marks.
  ASSERT_TRUE(store->set_peer_positions({{"x", {"X", 1001001, 10, std::nullopt}}}).ok());
  // The peer map lives in kv, so dropping this table breaks only the local half of the decision.
  ASSERT_TRUE(store->with_conn([](db::Connection& c) { return c.exec("DROP TABLE reading_position"); }).ok());
  auto r = store->take_continue_offer();
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().kind(), Error::Kind::Sqlite);
  // A mark written before the failure would use up the offer: x would count as offered without
  // anyone having seen it.
  EXPECT_EQ(store->peer_positions().at("x").offered_at, std::nullopt);
}

TEST_F(Positions, UnreadablePeerMapIsNotOverwritten) {
  ASSERT_TRUE(store->set_peer_positions({{"x", {"X", 1001001, 10, std::nullopt}}}).ok());
  ASSERT_TRUE(store->with_conn([](db::Connection& c) {
                     // The cast keeps the bytes and changes only the storage type, which is enough
                     // to make the text read fail.
                     return c.exec("UPDATE kv SET value = CAST(value AS BLOB) WHERE key = 'peer_positions'");
                   }).ok());
  EXPECT_TRUE(store->peer_positions().empty());
  // peer_positions() just above hides the failed read behind an empty map. Taking an offer must
  // report it, because writing back a map based on that empty answer would erase the stored peers.
  auto r = store->take_continue_offer();
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().kind(), Error::Kind::Sqlite);
  auto kind = store->with_conn([](db::Connection& c) -> Result<std::string> {
    // Asks SQLite for the storage type, since the value cannot be read as text. Still "blob" means
    // that nothing rewrote it.
    db::Statement st = TRY(c.prepare("SELECT typeof(value) FROM kv WHERE key = 'peer_positions'"));
    TRY(st.step());
    return st.column_text(0);
  });
  ASSERT_TRUE(kind.ok());
  EXPECT_EQ(*kind, "blob");
}

}  // namespace
