// Threads sharing one store: re-anchoring, writes and clears, and a caller that holds the
// content lock while it reads the store. Under ThreadSanitizer a lock-order inversion between
// the store's mutex and the content lock is reported even when no deadlock happens to occur.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "store_fixture.hpp"

using namespace ostrane;
using namespace store_test;

namespace {

const VerseId J16 = 43003016, J17 = 43003017, J18 = 43003018;

// Verse texts behind a lock of their own, as the content reader keeps them.
class LockedVerses : public user::VerseText {
 public:
  std::optional<std::string> verse_text(VerseId verse) const override {
    std::lock_guard<std::mutex> g(content_lock);
    switch (verse) {
      case J16: return flip.load() ? "For God so loved the world" : "For truly God so loved the world";
      case J17: return "For God did not send his Son";
      case J18: return "Whoever believes in him";
      default: return std::nullopt;
    }
  }
  mutable std::mutex content_lock;
  std::atomic<bool> flip{false};
};

model::SetHighlightArgs range_args(const char* color) {
  model::SetHighlightArgs a;
  a.start_verse_id = J16;
  a.end_verse_id = J18;
  a.color = color;
  return a;
}

}  // namespace

TEST(StoreConcurrency, WritersReanchoringAndContentLockHoldersFinish) {
  TempDir dir;
  auto opened = user::Store::open(dir.file("ostrane.sqlite"), "d", CONTENT_V1);
  ASSERT_TRUE(opened.ok());
  std::unique_ptr<user::Store> store = std::move(opened).value();
  LockedVerses verses;
  // A fixed amount of work on every thread, paced by the writer's rounds so that the threads
  // overlap throughout; a thread that loops until the writer ends starves it under ThreadSanitizer.
  constexpr int ROUNDS = 60;
  constexpr int PASSES = ROUNDS / 2;  // one re-anchoring pass per two rounds
  constexpr int CLEARS = ROUNDS / 4;
  constexpr int READS = ROUNDS;
  std::atomic<int> failures{0};
  std::atomic<int> rounds_done{0};
  std::atomic<int> passes_started{0};
  std::atomic<std::uint64_t> changes{0};
  std::atomic<int> passes_that_wrote{0};
  auto wait_for = [](const std::atomic<int>& counter, int at_least) {
    while (counter.load() < at_least) std::this_thread::yield();
  };

  // Pass p starts once round 2p is done, and round 2p waits for pass p to have started: each
  // pass runs beside the writes that follow it, and neither side can run away from the other.
  std::thread reanchoring([&] {
    for (int p = 0; p < PASSES; ++p) {
      wait_for(rounds_done, 2 * p);
      ++passes_started;
      verses.flip = !verses.flip.load();
      auto r = store->reanchor(verses, false);
      if (!r) ++failures;
      else if (r->moved + r->flagged > 0) ++passes_that_wrote;
    }
  });
  std::thread writing([&] {
    for (int i = 0; i < ROUNDS; ++i) {
      wait_for(passes_started, i / 2);
      if (store->set_highlight(range_args(i % 2 ? "amber" : "sky"), verses)) ++changes; else ++failures;
      model::UpsertNoteArgs note{std::nullopt, model::NoteTarget{model::NoteTarget::Verse{J16}},
                                 model::NoteBody{model::NoteBody::Text{"note"}}};
      auto n = store->upsert_note(note, verses);
      if (!n) {
        ++failures;
      } else {
        ++changes;
        if (i % 3 == 0) {
          if (store->delete_note(n->id)) ++changes; else ++failures;
        }
      }
      ++rounds_done;
    }
  });
  std::thread clearing([&] {
    for (int c = 0; c < CLEARS; ++c) {
      wait_for(rounds_done, 4 * c + 1);
      if (store->clear_highlight(J16, J18)) ++changes; else ++failures;
    }
  });
  // Holds the content lock while it reads the store, as a content operation may: the store
  // must never wait for the content lock while it holds its own mutex.
  std::atomic<int> torn{0};
  std::thread reading([&] {
    for (int k = 0; k < READS; ++k) {
      wait_for(rounds_done, k);
      std::lock_guard<std::mutex> g(verses.content_lock);
      auto list = store->list_highlights(J16, J18);
      if (!list) {
        ++failures;
        continue;
      }
      // A highlight over three verses is written in one transaction: a reader sees all of it
      // or none of it (a clear may have tombstoned the whole set since).
      if (list->size() != 0 && list->size() != 3) ++torn;
      for (const auto& h : *list)
        if (h.color != list->front().color) ++torn;
    }
  });
  reanchoring.join();
  writing.join();
  clearing.join();
  reading.join();
  EXPECT_EQ(failures.load(), 0);
  EXPECT_EQ(torn.load(), 0);
  EXPECT_EQ(passes_started.load(), PASSES);
  // Every set, upsert, delete and clear counted once; re-anchoring counts nothing.
  EXPECT_EQ(store->change_count.load(), changes.load());
  // The passes did meet rows to move or flag, so their write path ran alongside the others.
  EXPECT_GT(passes_that_wrote.load(), 0);
}
