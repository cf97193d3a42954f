// Concurrent publishers and a slow subscriber. Also built alone with ThreadSanitizer.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "events/bus.hpp"

using namespace ostrane;
using namespace ostrane::events;

namespace {
constexpr int PUBLISHERS = 4;
constexpr int PER_PUBLISHER = 2000;
// publisher p emits ids p * 1'000'000 + n, so each publisher's order can be checked.
VerseId tag(int p, int n) { return p * 1'000'000 + n; }
}  // namespace

TEST(BusConcurrency, PublishersNeverWaitForASlowSubscriberAndOrderHoldsPerPublisher) {
  auto bus = std::make_unique<Bus>();
  auto slow = bus->subscribe();
  auto fast = bus->subscribe();
  std::atomic<bool> go{false};

  std::vector<VerseId> slow_seen, fast_seen;
  std::thread slow_reader([&] {
    while (auto e = slow.recv()) {
      slow_seen.push_back(std::get<GoToVerse>(*e).verse_id);
      if (slow_seen.size() % 500 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  });
  std::thread fast_reader([&] {
    while (auto e = fast.recv()) fast_seen.push_back(std::get<GoToVerse>(*e).verse_id);
  });

  std::vector<std::thread> publishers;
  for (int p = 0; p < PUBLISHERS; ++p) {
    publishers.emplace_back([&, p] {
      while (!go.load()) std::this_thread::yield();
      for (int n = 0; n < PER_PUBLISHER; ++n) bus->emit(GoToVerse{tag(p, n)});
    });
  }
  // Subscribing and dropping while publishers run exercises the list edits under the lock.
  std::thread churn([&] {
    while (!go.load()) std::this_thread::yield();
    for (int i = 0; i < 200; ++i) {
      auto rx = bus->subscribe();
      rx.try_recv();
    }
  });
  go = true;
  for (auto& t : publishers) t.join();
  churn.join();
  bus.reset();  // closes the channels; the readers end after draining
  slow_reader.join();
  fast_reader.join();

  for (const auto* seen : {&slow_seen, &fast_seen}) {
    ASSERT_EQ(seen->size(), static_cast<std::size_t>(PUBLISHERS * PER_PUBLISHER));
    std::vector<int> next(PUBLISHERS, 0);
    for (VerseId id : *seen) {
      const int p = id / 1'000'000;
      ASSERT_EQ(id % 1'000'000, next[p]) << "publisher " << p << " out of order";
      ++next[p];
    }
  }
  // Both subscribers saw the emits in the same (lock) order.
  EXPECT_EQ(slow_seen, fast_seen);
}
