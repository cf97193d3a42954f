// The event pump: every event to every window in publication order, goToVerse raising main,
// a failed delivery losing only its own event.
#include <gtest/gtest.h>

#include <condition_variable>
#include <filesystem>
#include <memory>
#include <stdexcept>

#include "events/pump.hpp"
#include "ostrane/core.hpp"

using namespace ostrane;

namespace {

// The exact payload text a window receives, compared byte for byte; go_to(7) gives
// {"kind":"goToVerse","value":{"verseId":7}}.
std::string go_to(int id) { return "{\"kind\":\"goToVerse\",\"value\":{\"verseId\":" + std::to_string(id) + "}}"; }

TEST(EventPump, DeliversInOrderRaisesForGoToVerseAndEndsWhenTheBusGoes) {
  auto core = std::make_unique<OstraneCore>(std::filesystem::temp_directory_path());
  // Subscribes before anything is published, so all hundred events wait in the receiver until the
  // pump runs.
  events::EventReceiver rx = core->subscribe();
  std::vector<std::string> expected;
  for (int i = 0; i < 100; ++i) {
    core->request_go_to_verse(43003001 + i);
    expected.push_back(go_to(43003001 + i));
    // Each delivery is followed by its own raise, so the log must alternate through 200 entries.
    expected.push_back("raise");
  }
  auto bus_rx = std::move(rx);
  core.reset();  // the sender goes with the facade: the pump drains and ends

  std::vector<std::string> log;
  events::PumpTargets targets{[&](std::string payload) { log.push_back(std::move(payload)); },
                              [&] { log.push_back("raise"); }};
  // Runs on this thread and returns only because the sender is gone; with the core still alive the
  // call would keep waiting.
  events::pump_until_closed(bus_rx, targets);
  EXPECT_EQ(log, expected);
}

TEST(EventPump, AFailedDeliveryDropsOnlyThatEvent) {
  auto core = std::make_unique<OstraneCore>(std::filesystem::temp_directory_path());
  events::EventReceiver rx = core->subscribe();
  core->request_go_to_verse(1);
  core->request_go_to_verse(2);
  core->request_go_to_verse(3);
  core.reset();
  std::vector<std::string> log;
  int raises = 0;
  events::PumpTargets targets{[&](std::string payload) {
                                // Throws before the payload is logged. The pump must catch this
                                // and go on to event 3.
                                if (payload == go_to(2)) throw std::runtime_error("window gone");
                                log.push_back(std::move(payload));
                              },
                              [&] { ++raises; }};
  events::pump_until_closed(rx, targets);
  EXPECT_EQ(log, (std::vector<std::string>{go_to(1), go_to(3)}));
  // Two raises for three events: the one whose delivery failed does not raise main.
  EXPECT_EQ(raises, 2);
}

TEST(EventPump, TheThreadForwardsWhatIsPublishedLater) {
  auto core = std::make_shared<OstraneCore>(std::filesystem::temp_directory_path());
  // The callback runs on the pump's thread, so the log is touched only under this mutex.
  std::mutex m;
  std::condition_variable cv;
  std::vector<std::string> log;
  events::pump(core->subscribe(), {[&](std::string payload) {
                                     std::lock_guard<std::mutex> g(m);
                                     log.push_back(std::move(payload));
                                     cv.notify_all();
                                   },
                                   [] {}});
  core->request_go_to_verse(7);
  std::unique_lock<std::mutex> l(m);
  // The predicate also covers an event delivered before the wait begins, when the notification has
  // already passed. The time limit turns a lost event into a failure instead of a hang.
  ASSERT_TRUE(cv.wait_for(l, std::chrono::seconds(30), [&] { return !log.empty(); }));
  EXPECT_EQ(log, std::vector<std::string>{go_to(7)});
  // Released before the core goes, so that nothing running during its teardown can block on the
  // mutex held here.
  l.unlock();
  core.reset();
}

}  // namespace
