// The read-modify-write sequences over one setting keep every concurrent update: visits from
// several threads, and an import writing peer positions while offers are being taken.
#include <gtest/gtest.h>

#include <algorithm>
#include <thread>
#include <vector>

#include "model/annotation_records.hpp"
#include "store_fixture.hpp"
#include "user/position.hpp"

using namespace ostrane;
using namespace store_test;

namespace {

TEST(Store2Concurrency, VisitsFromSeveralThreadsAreAllKept) {
  TempDir dir;
  TestClock clock;
  auto store = open_store(dir.file("a.sqlite"), clock);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < 5; ++i) EXPECT_TRUE(store->record_visit(make_verse_id(19, 1 + t * 5 + i, 1)).ok());
    });
  for (auto& th : threads) th.join();
  auto list = store->recent_visits();
  ASSERT_TRUE(list.ok());
  std::vector<VerseId> sorted = *list;
  std::sort(sorted.begin(), sorted.end());
  std::vector<VerseId> want;
  for (int ch = 1; ch <= 20; ++ch) want.push_back(make_verse_id(19, ch, 1));
  EXPECT_EQ(sorted, want);
}

TEST(Store2Concurrency, ImportedPositionsSurviveOffers) {
  TempDir dir;
  TestClock clock;
  auto store = open_store(dir.file("a.sqlite"), clock);
  constexpr int DEVICES = 40;
  std::thread importer([&] {
    for (int d = 0; d < DEVICES; ++d) {
      // As an import does it: read, change one entry, write back, all under one hold.
      auto c = store->lock();
      auto peers = user::position::read_peers_in(c.get());
      ASSERT_TRUE(peers.ok());
      (*peers)["dev" + std::to_string(100 + d)] = user::PeerPosition{"D", make_verse_id(1 + d % 60, 1, 1), 10 + d, {}};
      ASSERT_TRUE(user::position::write_peers_in(c.get(), *peers).ok());
    }
  });
  std::thread taker([&] {
    for (int i = 0; i < 200; ++i) ASSERT_TRUE(store->take_continue_offer().ok());
  });
  importer.join();
  taker.join();
  const user::PeerPositions peers = store->peer_positions();
  EXPECT_EQ(peers.size(), static_cast<std::size_t>(DEVICES));
  // Without a local position, an offer remains exactly when some entry is still unmarked.
  auto r = store->take_continue_offer();
  ASSERT_TRUE(r.ok());
  int unmarked = 0;
  for (const auto& [id, p] : peers)
    if (!p.offered_at) ++unmarked;
  EXPECT_EQ(*r != std::nullopt, unmarked > 0);
}

}  // namespace
