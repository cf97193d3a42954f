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
  constexpr int ROUNDS = 60;
  std::atomic<int> failures{0};
  std::atomic<bool> writers_done{false};
  std::atomic<std::uint64_t> changes{0};
  std::atomic<int> passes_that_wrote{0};

  // Re-anchoring and clearing run for as long as the writer does.
  std::thread reanchoring([&] {
    while (!writers_done.load()) {
      verses.flip = !verses.flip.load();
      auto r = store->reanchor(verses, false);
      if (!r) ++failures;
      else if (r->moved + r->flagged > 0) ++passes_that_wrote;
    }
  });
  std::thread writing([&] {
    for (int i = 0; i < ROUNDS; ++i) {
      if (store->set_highlight(range_args(i % 2 ? "amber" : "sky"), verses)) ++changes; else ++failures;
      model::UpsertNoteArgs note{std::nullopt, model::NoteTarget{model::NoteTarget::Verse{J16}},
                                 model::NoteBody{model::NoteBody::Text{"note"}}};
      auto n = store->upsert_note(note, verses);
      if (!n) {
        ++failures;
        continue;
      }
      ++changes;
      if (i % 3 == 0) {
        if (store->delete_note(n->id)) ++changes; else ++failures;
      }
    }
    writers_done = true;
  });
  std::thread clearing([&] {
    for (int i = 0; !writers_done.load(); ++i) {
      if (i % 4 == 0) {
        if (store->clear_highlight(J16, J18)) ++changes; else ++failures;
      }
      std::this_thread::yield();
    }
  });
  // Holds the content lock while it reads the store, as a content operation may: the store
  // must never wait for the content lock while it holds its own mutex.
  std::atomic<int> torn{0};
  std::thread reading([&] {
    while (!writers_done.load()) {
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
  // Every set, upsert, delete and clear counted once; re-anchoring counts nothing.
  EXPECT_EQ(store->change_count.load(), changes.load());
  // The passes did meet rows to move or flag, so their write path ran alongside the others.
  EXPECT_GT(passes_that_wrote.load(), 0);
}
