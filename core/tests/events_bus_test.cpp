/*
 * Checks how the event bus delivers events and how a bare channel behaves. subscribe hands out a
 * receiver with its own queue, emit puts the event into the queue of the subscribers present at
 * that moment, and try_recv takes events out in order. A subscriber that has gone is dropped at
 * the next emit, and destroying the bus ends the remaining channels once their queues are drained.
 * One test uses a second thread, because recv can block.
 */
#include <gtest/gtest.h>

#include <thread>

#include "events/bus.hpp"

using namespace ostrane;
using namespace ostrane::events;

namespace {
// Wraps the ids in the event type, so the result compares directly with what try_recv returns.
OstraneEvent changed(std::vector<VerseId> ids) { return AnnotationsChanged{std::move(ids)}; }
}  // namespace

TEST(Bus, EmitWithoutSubscribersDoesNothing) {
  Bus bus;
  bus.emit(GoToVerse{43003016});
  EXPECT_EQ(bus.sender_count(), 0u);
  // Nothing was kept for later: a subscriber that comes afterwards sees only later events.
  {
    auto gone = bus.subscribe();
  }
  bus.emit(GoToVerse{1001001});  // its only subscriber is gone: no one is left to receive it
  EXPECT_EQ(bus.sender_count(), 0u);
  auto late = bus.subscribe();
  EXPECT_EQ(late.try_recv(), std::nullopt);
  bus.emit(changed({43003016}));
  EXPECT_EQ(late.try_recv(), changed({43003016}));
  EXPECT_EQ(late.try_recv(), std::nullopt);
}

TEST(Bus, EverySubscriberGetsACopyOfLaterEventsOnly) {
  Bus bus;
  auto first = bus.subscribe();
  bus.emit(GoToVerse{1001001});
  auto second = bus.subscribe();
  bus.emit(changed({43003016, 43003017}));

  EXPECT_EQ(first.try_recv(), OstraneEvent(GoToVerse{1001001}));
  EXPECT_EQ(first.try_recv(), changed({43003016, 43003017}));
  EXPECT_EQ(first.try_recv(), std::nullopt);
  // Events emitted before subscribing are not delivered.
  EXPECT_EQ(second.try_recv(), changed({43003016, 43003017}));
  EXPECT_EQ(second.try_recv(), std::nullopt);
}

TEST(Bus, DroppedReceiverIsRemovedAtTheNextEmitAndOthersStillReceive) {
  Bus bus;
  auto a = bus.subscribe();
  // Held in an optional so that reset() can end this receiver while a and c live on.
  std::optional<EventReceiver> b(bus.subscribe());
  auto c = bus.subscribe();
  b.reset();
  EXPECT_EQ(bus.sender_count(), 3u);  // not yet: removal happens at the next emit
  bus.emit(IndexReady{});
  EXPECT_EQ(bus.sender_count(), 2u);
  EXPECT_EQ(a.try_recv(), OstraneEvent(IndexReady{}));
  EXPECT_EQ(c.try_recv(), OstraneEvent(IndexReady{}));
  // The survivors keep their order and keep receiving.
  bus.emit(OpenUrl{"https://example.org/"});
  EXPECT_EQ(a.try_recv(), OstraneEvent(OpenUrl{"https://example.org/"}));
  EXPECT_EQ(c.try_recv(), OstraneEvent(OpenUrl{"https://example.org/"}));
}

TEST(Bus, ASubscriberThatNeverReadsQueuesEverythingInOrder) {
  Bus bus;
  auto idle = bus.subscribe();
  // Nothing reads during this loop, so an emit that waited for room in the queue would hang the
  // test.
  for (VerseId i = 0; i < 10000; ++i) bus.emit(GoToVerse{i});
  for (VerseId i = 0; i < 10000; ++i) {
    auto e = idle.try_recv();
    ASSERT_TRUE(e.has_value());
    ASSERT_EQ(std::get<GoToVerse>(*e).verse_id, i);
  }
  EXPECT_EQ(idle.try_recv(), std::nullopt);
}

TEST(Bus, DroppingTheBusClosesEveryChannelAfterItsQueue) {
  // The optional lets the test destroy the bus while rx is still alive.
  std::optional<Bus> bus(std::in_place);
  auto rx = bus->subscribe();
  bus->emit(GoToVerse{5});
  std::thread pump_end([&] {
    // A pump blocked in recv sees the queued event, then the end.
    EXPECT_EQ(rx.recv(), OstraneEvent(GoToVerse{5}));
    EXPECT_EQ(rx.recv(), std::nullopt);
  });
  // This may run before or after the thread's first recv; either way event 5 comes out first and
  // nullopt follows.
  bus.reset();
  pump_end.join();
  EXPECT_TRUE(rx.closed());
}

TEST(Channel, SendFailsOnceTheReceiverIsGone) {
  auto [tx, rx] = channel<int>();
  EXPECT_TRUE(tx.send(1));
  { auto gone = std::move(rx); }
  // The earlier send returned true although nothing reads its value: the result tells that a
  // receiver was there, not that the value was taken.
  EXPECT_FALSE(tx.send(2));
}

TEST(Channel, RecvForTimesOutOnAnOpenEmptyChannel) {
  auto [tx, rx] = channel<int>();
  EXPECT_EQ(rx.recv_for(std::chrono::milliseconds(1)), std::nullopt);
  // An empty result from recv_for need not mean the end; closed() shows that this channel is
  // merely idle.
  EXPECT_FALSE(rx.closed());
  tx.send(7);
  EXPECT_EQ(rx.recv_for(std::chrono::milliseconds(1)), 7);
}

TEST(EventKinds, NamesFollowTheDeclaredOrder) {
  // The names are C strings, so they are compared by content; == would compare pointers.
  EXPECT_STREQ(kind_name(changed({})), "annotationsChanged");
  EXPECT_STREQ(kind_name(IndexReady{}), "indexReady");
  EXPECT_STREQ(kind_name(OpenUrl{"x"}), "openUrl");
  EXPECT_STREQ(kind_name(GoToVerse{1}), "goToVerse");
}
