// Three devices sharing one folder converge: overlapping edits, deletions and group moves,
// synced in random orders until quiet, leave every store with the same records.
#include <gtest/gtest.h>

#include <random>
#include <set>
#include <tuple>

#include "sync/folder.hpp"
#include "sync/merge.hpp"
#include "syncstore_fixture.hpp"

using namespace syncstore_test;
namespace fs = std::filesystem;

namespace {

const VerseId VERSES[] = {43003016, 43003017, 1001001};

struct NoToken : sync::SyncScope {
  std::optional<std::string> token_for(const fs::path&) override { return std::nullopt; }
};

using Key = std::tuple<std::string, std::string, std::string, bool>;  // kind, id, fingerprint, tombstone

// The kind tag keeps records of different tables apart even if their ids were equal. The last part
// of the key says only whether a record is deleted, not when.
template <class R>
void keys_of(std::set<Key>& out, const char* kind, const std::vector<R>& v) {
  for (const R& r : v) out.emplace(kind, r.id, sync::merge::fingerprint(r), r.common.deleted_at.has_value());
}

// The file header and the reading position are left out, since the header names the device and so
// differs between stores. Collecting into a set makes the order in which the snapshot lists its
// records irrelevant.
std::set<Key> state(user::Store& s) {
  const sync::SyncFile f = snap(s);
  std::set<Key> out;
  keys_of(out, "h", f.highlights);
  keys_of(out, "n", f.notes);
  keys_of(out, "b", f.bookmarks);
  keys_of(out, "g", f.bookmark_groups);
  keys_of(out, "gi", f.group_items);
  return out;
}

// Members are destroyed in reverse order, so the store goes before the clock it was opened with
// and the directory that holds its database.
struct Device {
  TempDir dir;
  TestClock clock;
  std::unique_ptr<user::Store> store;
};

class Converge : public ::testing::Test {
 protected:
  // Called by gtest before each test and again by hand for the later seeds of
  // RandomOrdersUntilQuiet. On those later calls the shared folder already exists, which
  // create_directory accepts.
  void SetUp() override {
    shared = fs::path(folder_dir.file("shared"));
    fs::create_directory(shared);
    for (VerseId v : VERSES) verses.set(v, "For God so loved the world and gave");
    for (int i = 0; i < 3; ++i) {
      auto d = std::make_unique<Device>();
      d->clock.set(1'000'000);
      d->store = store_test::open_store(d->dir.file("ostrane.sqlite"), d->clock);
      ASSERT_TRUE(d->store);
      NoToken scope;
      ASSERT_TRUE(d->store->set_sync_folder(shared, scope).ok());
      devices.push_back(std::move(d));
    }
  }
  // A sync can succeed without a report; the caller then gets a default one. A failed sync gives
  // the same, after the failure has been recorded.
  model::MergeReport sync(int i) {
    auto r = devices[i]->store->sync_now(verses);
    EXPECT_TRUE(r.ok()) << (r.ok() ? "" : r.error().message());
    return r.ok() && *r ? **r : model::MergeReport{};
  }
  // One random local edit on device i; failures of edits that race a deletion are fine.
  void edit(int i, std::mt19937& rng) {
    user::Store& s = *devices[i]->store;
    const VerseId v = VERSES[rng() % 3];
    const std::string word = "w" + std::to_string(rng() % 1000);
    switch (rng() % 9) {
      case 0: {
        const char* colors[] = {"amber", "sage", "sky", "rose"};
        (void)s.set_highlight(model::SetHighlightArgs{std::nullopt, v, v, std::nullopt, std::nullopt, colors[rng() % 4]},
                              verses);
        break;
      }
      case 1: (void)s.clear_highlight(v, v); break;
      case 2:
      case 3: {
        auto notes = s.list_notes(refs::VerseRange{v, v});
        std::optional<std::string> id;
        // A device starts a new note only where it lists none on the verse; otherwise it rewrites
        // one of those listed. Two devices that have not yet seen each other's note can still each
        // add one.
        if (notes.ok() && !notes->empty()) id = (*notes)[rng() % notes->size()].id;
        (void)s.upsert_note(model::UpsertNoteArgs{id, model::NoteTarget{model::NoteTarget::Verse{v}},
                                                  model::NoteBody{model::NoteBody::Text{word}}},
                            verses);
        break;
      }
      case 4: {
        auto notes = s.list_notes(refs::VerseRange{v, v});
        if (notes.ok() && !notes->empty()) (void)s.delete_note((*notes)[0].id);
        break;
      }
      case 5: (void)s.set_bookmark(model::SetBookmarkArgs{v, word, rng() % 3 != 0}); break;
      case 6: {
        auto groups = s.list_bookmark_groups();
        // With no groups yet this adds one, and the short circuit skips the last draw. Otherwise
        // the odds are 1/4 for a new group, 3/20 for the second branch and 3/5 for a rename.
        if (!groups.ok() || groups->empty() || rng() % 4 == 0) {
          (void)s.set_bookmark_group(model::SetBookmarkGroupArgs{std::nullopt, "G" + word, false});
        } else if (rng() % 5 == 0) {
          (void)s.set_bookmark_group(model::SetBookmarkGroupArgs{(*groups)[0].id, "", true});
        } else {
          (void)s.set_bookmark_group(model::SetBookmarkGroupArgs{(*groups)[0].id, "R" + word, false});
        }
        break;
      }
      case 7:
      case 8: {
        auto groups = s.list_bookmark_groups();
        auto marks = s.list_bookmarks();
        // Without both a group and a bookmark there is nothing to pair, and the draws below would
        // divide by zero.
        if (!groups.ok() || groups->empty() || !marks.ok() || marks->empty()) break;
        const auto& g = (*groups)[rng() % groups->size()];
        const auto& b = (*marks)[rng() % marks->size()];
        // An empty group must take the first branch, because the second one draws modulo the
        // member count.
        if (rng() % 2 == 0 || g.bookmark_ids.empty()) {
          (void)s.set_bookmark_group_member(model::SetGroupMemberArgs{g.id, b.id, rng() % 4 != 0});
        } else {
          const std::string& moving = g.bookmark_ids[rng() % g.bookmark_ids.size()];
          std::optional<std::string> before;
          if (rng() % 2) before = g.bookmark_ids[rng() % g.bookmark_ids.size()];
          // A bookmark is not asked to go before itself. In a group of one the draw can only hit
          // the moving bookmark, so before ends up empty there.
          if (before == moving) before.reset();
          (void)s.move_bookmark_in_group(model::MoveBookmarkArgs{g.id, moving, before});
        }
        break;
      }
    }
  }
  // Clocks may disagree by one and may step back: with now at 10 a device can read 11, and after a
  // tick that adds 0 it can read 10. Merges therefore meet both ties and times out of order.
  void tick(std::mt19937& rng) {
    now += static_cast<std::int64_t>(rng() % 3);  // equal times happen
    for (auto& d : devices) d->clock.set(now + static_cast<std::int64_t>(rng() % 2));
  }

  TempDir folder_dir;
  fs::path shared;
  MapVerses verses;
  std::vector<std::unique_ptr<Device>> devices;
  std::int64_t now = 1'000'000;
};

// A rejected file counts as unrest too, so a round in which a device could not take in a peer's
// file does not settle the loop.
bool quiet(const model::MergeReport& r) {
  return r.highlights_added == 0 && r.highlights_updated == 0 && r.notes_added == 0 && r.notes_updated == 0 &&
         r.bookmarks_added == 0 && r.bookmarks_updated == 0 && r.note_conflicts_recorded == 0 &&
         r.files_rejected.empty();
}

}  // namespace

TEST_F(Converge, RandomOrdersUntilQuiet) {
  for (std::uint32_t seed = 1; seed <= 25; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    if (seed > 1) {
      TearDown();
      // The old stores go before their shared files are removed. SetUp appends to the vector, so
      // without the clear, indexes 0 to 2 would still mean the old devices.
      devices.clear();
      for (const auto& e : fs::directory_iterator(shared)) fs::remove_all(e.path());
      SetUp();
    }
    std::mt19937 rng(seed);
    for (int step = 0; step < 60; ++step) {
      tick(rng);
      const int i = static_cast<int>(rng() % 3);
      if (rng() % 4 == 0) {
        sync(i);
      } else {
        edit(i, rng);
      }
    }
    // Sync in random orders until a whole round changes nothing anywhere.
    bool settled = false;
    for (int round = 0; round < 12 && !settled; ++round) {
      tick(rng);
      int order[] = {0, 1, 2};
      std::shuffle(std::begin(order), std::end(order), rng);
      settled = true;
      // The call to sync stands left of && so that each device syncs in each round; the other way
      // round, one change would skip the devices after it.
      for (int i : order) settled = quiet(sync(i)) && settled;
    }
    ASSERT_TRUE(settled);
    const std::set<Key> a = state(*devices[0]->store);
    // Three empty stores would also be equal, so this makes sure the edits left something, even if
    // only tombstones.
    EXPECT_FALSE(a.empty());
    EXPECT_EQ(state(*devices[1]->store), a);
    EXPECT_EQ(state(*devices[2]->store), a);
    // A further round records nothing new.
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(quiet(sync(i)));
    // Every kept conflict belongs to a note that exists.
    for (auto& d : devices)
      EXPECT_EQ(scalar(*d->store, "SELECT count(*) FROM note_conflicts WHERE note_id NOT IN (SELECT id FROM notes)"), 0);
  }
}

TEST_F(Converge, ANoteEditedOnTwoDevicesKeepsTheLosingVersion) {
  user::Store& a = *devices[0]->store;
  user::Store& b = *devices[1]->store;
  auto n = a.upsert_note(model::UpsertNoteArgs{std::nullopt, model::NoteTarget{model::NoteTarget::Verse{VERSES[0]}},
                                               model::NoteBody{model::NoteBody::Text{"first"}}},
                         verses);
  ASSERT_TRUE(n.ok());
  // These two syncs carry the note to b before either side changes it, so both later edits are to
  // the same id.
  sync(0);
  sync(1);
  devices[0]->clock.set(2'000'000);
  ASSERT_TRUE(a.upsert_note(model::UpsertNoteArgs{n->id, model::NoteTarget{model::NoteTarget::Verse{VERSES[0]}},
                                                  model::NoteBody{model::NoteBody::Text{"from a"}}},
                            verses)
                  .ok());
  devices[1]->clock.set(3'000'000);
  ASSERT_TRUE(b.upsert_note(model::UpsertNoteArgs{n->id, model::NoteTarget{model::NoteTarget::Verse{VERSES[0]}},
                                                  model::NoteBody{model::NoteBody::Text{"from b"}}},
                            verses)
                  .ok());
  // a publishes "from a" while b's edit is still only local. b then finds a body older than its
  // own, and a meets "from b" only on its second sync.
  sync(0);
  model::MergeReport ra = sync(1);
  EXPECT_EQ(ra.note_conflicts_recorded, 1u);  // b's newer body stays; a's older one is kept
  model::MergeReport rb = sync(0);
  EXPECT_EQ(rb.notes_updated, 1u);
  EXPECT_EQ(rb.note_conflicts_recorded, 1u);  // a keeps its own losing body
  for (int i : {0, 1}) {
    user::Store& s = *devices[i]->store;
    EXPECT_EQ(text_of(s, "SELECT body_text FROM notes WHERE id = '" + n->id + "'"), "from b");
    // Every live version that lost is kept (on a also the older "first" that b's file still held).
    EXPECT_EQ(scalar(s, "SELECT count(*) FROM note_conflicts WHERE note_id = '" + n->id +
                            "' AND body_text = 'from a' AND device_name = 'Test device'"),
              1);
    // The winning body must not be filed as a loser on either device.
    EXPECT_EQ(scalar(s, "SELECT count(*) FROM note_conflicts WHERE body_text = 'from b'"), 0);
  }
  // Once the third device has caught up, a round records nothing new.
  for (int i = 0; i < 3; ++i) sync(i);
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(quiet(sync(i)));
}
