// Bookmark groups: create, rename, delete, members and their order keys, the listing.
#include <gtest/gtest.h>

#include "model/annotation_records.hpp"
#include "model/args.hpp"
#include "store_fixture.hpp"
#include "user/groups.hpp"

using namespace ostrane;
using namespace store_test;
using user::annotation::Problem;
using user::GroupRow;
using user::ItemRow;

namespace {

// Works on a real store with a hand-set clock, and reads the group tables directly where the
// public calls hide deleted rows or order keys.
class Groups : public ::testing::Test {
 protected:
  void SetUp() override { store = open_store(dir.file("a.sqlite"), clock); }

  // Returns an empty group if the call fails, after recording the failure, so the tests can use
  // the id without unpacking a result each time.
  model::BookmarkGroup create(const std::string& name) {
    auto r = store->set_bookmark_group(model::SetBookmarkGroupArgs{std::nullopt, name, false});
    EXPECT_TRUE(r.ok() && *r) << (r.ok() ? "" : r.error().message());
    return r && *r ? **r : model::BookmarkGroup{};
  }
  model::BookmarkGroup member(const std::string& group, const std::string& bookmark, bool on) {
    auto r = store->set_bookmark_group_member(model::SetGroupMemberArgs{group, bookmark, on});
    EXPECT_TRUE(r.ok()) << (r.ok() ? "" : r.error().message());
    return r ? *r : model::BookmarkGroup{};
  }
  // Hands back the raw result, unlike the two helpers above, because several tests expect a
  // refusal. No bookmark in before means a move to the end.
  Result<model::BookmarkGroup> move(const std::string& group, const std::string& bookmark,
                                    std::optional<std::string> before) {
    return store->move_bookmark_in_group(model::MoveBookmarkArgs{group, bookmark, std::move(before)});
  }
  // Reads the membership rows in the order the keys give, with the id settling ties. Deleted rows
  // are included unless live_only is set.
  std::vector<ItemRow> items(bool live_only = false) {
    auto r = store->with_conn([&](db::Connection& c) -> Result<std::vector<ItemRow>> {
      db::Statement st = TRY(c.prepare(std::string("SELECT ") + ItemRow::COLUMNS + " FROM bookmark_group_item" +
                                       (live_only ? " WHERE deleted_at IS NULL" : "") + " ORDER BY rank, id"));
      std::vector<ItemRow> out;
      while (TRY(st.step())) out.push_back(TRY(ItemRow::from_row(st)));
      return out;
    });
    EXPECT_TRUE(r.ok());
    return r ? *r : std::vector<ItemRow>{};
  }
  // Uses live rows only: a bookmark removed and added again has two rows, and the deleted one's
  // key could otherwise end up in the map.
  std::map<std::string, std::string> keys() {
    std::map<std::string, std::string> out;
    for (const auto& i : items(true)) out[i.bookmark_id] = i.rank;
    return out;
  }
  // Reads the row whether or not the group is deleted, so timestamps can be checked after a
  // delete. The id must belong to an existing row.
  GroupRow group_row(const std::string& id) {
    auto r = store->with_conn([&](db::Connection& c) -> Result<GroupRow> {
      db::Statement st = TRY(c.prepare(std::string("SELECT ") + GroupRow::COLUMNS + " FROM bookmark_group WHERE id = ?1"));
      TRY(st.bind_text(1, id));
      TRY(st.step());
      return GroupRow::from_row(st);
    });
    EXPECT_TRUE(r.ok());
    return r ? *r : GroupRow{};
  }
  // A fatal assertion needs a function that returns nothing, and ends just this helper; the
  // calling test goes on.
  static void expect_problem(const Result<model::BookmarkGroup>& r, Problem want) {
    ASSERT_FALSE(r.ok());
    ASSERT_NE(r.error().problem(), nullptr) << r.error().message();
    EXPECT_EQ(*r.error().problem(), want);
  }

  TempDir dir;
  TestClock clock;
  std::unique_ptr<user::Store> store;
};

TEST_F(Groups, CreateAndRenameTrimNames) {
  clock.set(100);
  // The trimming also takes the tab and the no-break space, not just plain spaces.
  auto g = create(" \tPsalms\u00a0 ");
  EXPECT_EQ(g.name, "Psalms");
  EXPECT_EQ(g.updated_at, 100);
  EXPECT_FALSE(g.deleted);
  EXPECT_TRUE(g.bookmark_ids.empty());
  EXPECT_EQ(group_row(g.id).content_version, CONTENT_V1);

  clock.set(200);
  auto renamed = store->set_bookmark_group(model::SetBookmarkGroupArgs{g.id, "Psalms", false});
  ASSERT_TRUE(renamed.ok() && *renamed);
  EXPECT_EQ((*renamed)->updated_at, 200);  // moves even when the name stays
  EXPECT_EQ(group_row(g.id).created_at, 100);

  // A name that is blank after trimming is refused both for a new group and for a rename.
  for (auto args : {model::SetBookmarkGroupArgs{std::nullopt, " \t", false}, model::SetBookmarkGroupArgs{g.id, "", false}}) {
    auto r = store->set_bookmark_group(args);
    ASSERT_FALSE(r.ok());
    ASSERT_NE(r.error().problem(), nullptr);
    EXPECT_EQ(r.error().problem()->kind(), Problem::Kind::GroupNeedsName);
  }
  auto missing = store->set_bookmark_group(model::SetBookmarkGroupArgs{"nope", "x", false});
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(*missing.error().problem(), Problem::no_such_group("nope"));
  // Only the create and the rename count; the three refused calls add nothing.
  EXPECT_EQ(store->change_count.load(), 2u);
}

TEST_F(Groups, DeleteTombstonesTheGroupAndItsMemberships) {
  auto g = create("G");
  member(g.id, "b1", true);
  member(g.id, "b2", true);
  clock.set(900);
  auto del = store->set_bookmark_group(model::SetBookmarkGroupArgs{g.id, "", true});
  ASSERT_TRUE(del.ok());
  EXPECT_EQ(*del, std::nullopt);
  // The group and its memberships are marked in one operation and carry the same time, 900.
  EXPECT_EQ(group_row(g.id).deleted_at, 900);
  EXPECT_EQ(group_row(g.id).updated_at, 900);
  for (const auto& i : items()) {
    EXPECT_EQ(i.deleted_at, 900);
    EXPECT_EQ(i.updated_at, 900);
  }
  // A read by id still finds the deleted group and flags it, while the listing at the end of this
  // test leaves it out.
  auto read = store->read_group(g.id);
  ASSERT_TRUE(read.ok());
  EXPECT_TRUE(read->deleted);
  EXPECT_TRUE(read->bookmark_ids.empty());

  clock.set(950);
  // Deleting again succeeds but does not touch the row: updated_at stays at 900 although the clock
  // says 950.
  ASSERT_TRUE(store->set_bookmark_group(model::SetBookmarkGroupArgs{g.id, "", true}).ok());
  EXPECT_EQ(group_row(g.id).updated_at, 900);

  // For adding members and for renaming, a deleted group is the same as one that never existed.
  expect_problem(store->set_bookmark_group_member(model::SetGroupMemberArgs{g.id, "b3", true}), Problem::no_such_group(g.id));
  auto rename = store->set_bookmark_group(model::SetBookmarkGroupArgs{g.id, "again", false});
  ASSERT_FALSE(rename.ok());
  EXPECT_EQ(*rename.error().problem(), Problem::no_such_group(g.id));
  // A delete without an id has no group to name, so the problem carries a fixed text in its place.
  auto no_id = store->set_bookmark_group(model::SetBookmarkGroupArgs{std::nullopt, "x", true});
  ASSERT_FALSE(no_id.ok());
  EXPECT_EQ(*no_id.error().problem(), Problem::no_such_group("(none given)"));
  auto list = store->list_bookmark_groups();
  ASSERT_TRUE(list.ok());
  EXPECT_TRUE(list->empty());
}

TEST_F(Groups, OrderKeysOfAddsAndMoves) {
  auto g = create("G");
  member(g.id, "b1", true);
  member(g.id, "b2", true);
  auto after = member(g.id, "b3", true);
  EXPECT_EQ(after.bookmark_ids, (std::vector<std::string>{"b1", "b2", "b3"}));
  // Order keys are strings compared in sort order. The first member gets m, and each later one a
  // key about halfway from the last key to the end of the alphabet, t and then w. A new member
  // therefore needs no change to the other rows.
  EXPECT_EQ(keys(), (std::map<std::string, std::string>{{"b1", "m"}, {"b2", "t"}, {"b3", "w"}}));

  auto moved = move(g.id, "b3", "b1");
  ASSERT_TRUE(moved.ok());
  EXPECT_EQ(moved->bookmark_ids, (std::vector<std::string>{"b3", "b1", "b2"}));
  // With nothing before b1, the new key only has to sort below m.
  EXPECT_EQ(keys().at("b3"), "b");

  moved = move(g.id, "b1", std::nullopt);
  ASSERT_TRUE(moved.ok());
  EXPECT_EQ(moved->bookmark_ids, (std::vector<std::string>{"b3", "b2", "b1"}));
  EXPECT_EQ(keys().at("b1"), "w");  // after t, the last of the others

  // Between two neighbours.
  moved = move(g.id, "b1", "b2");
  ASSERT_TRUE(moved.ok());
  EXPECT_EQ(moved->bookmark_ids, (std::vector<std::string>{"b3", "b1", "b2"}));
  // Once b1 is left out, the neighbours are b3 with b and b2 with t. The new key k, the 11th
  // letter, lies midway between the 2nd and the 20th.
  EXPECT_EQ(keys().at("b1"), "k");
}

// From m, t and w, the first moved to the end.
TEST_F(Groups, MoveToTheEndFromThreeMembers) {
  auto g = create("G");
  for (const char* b : {"b1", "b2", "b3"}) member(g.id, b, true);
  ASSERT_TRUE(move(g.id, "b1", std::nullopt).ok());
  // Without b1 the last key is w, and y lies between it and the end of the alphabet.
  EXPECT_EQ(keys().at("b1"), "y");
}

TEST_F(Groups, MoveRefusalsAndNoOps) {
  auto g = create("G");
  member(g.id, "b1", true);
  member(g.id, "b2", true);
  // Taken after the setup, so the checks below count only the moves.
  const auto count = store->change_count.load();
  clock.set(5'000);
  // A member moved before itself keeps its key and its updated_at, yet the call succeeds and
  // counts as a change.
  auto same = move(g.id, "b1", "b1");
  ASSERT_TRUE(same.ok());
  EXPECT_EQ(keys().at("b1"), "m");
  EXPECT_EQ(store->change_count.load(), count + 1);
  for (const auto& i : items()) EXPECT_NE(i.updated_at, 5'000);

  expect_problem(move(g.id, "b1", "zz"), Problem::not_in_group("zz", g.id));
  // Membership is checked before the shortcut for moving something before itself; otherwise this
  // call would pass as a no-op.
  expect_problem(move(g.id, "zz", "zz"), Problem::not_in_group("zz", g.id));
  expect_problem(move(g.id, "zz", "b1"), Problem::not_in_group("zz", g.id));
  // The three refusals leave the count where the no-op put it.
  EXPECT_EQ(store->change_count.load(), count + 1);
}

TEST_F(Groups, SharedKeysMoveAfterBoth) {
  auto g = create("G");
  for (const char* b : {"b1", "b2", "b3"}) member(g.id, b, true);
  // A merge can leave two members with one key.
  ASSERT_TRUE(store->with_conn([](db::Connection& c) {
                     // Gives b2 the key of b1, so the two tie at m and b3 stays at w.
                     return c.exec("UPDATE bookmark_group_item SET rank = 'm' WHERE bookmark_id = 'b2'");
                   }).ok());
  auto ordered = store->read_group(g.id);
  ASSERT_TRUE(ordered.ok());
  // The order of tied members is not decided by their keys, so the second one is read from the
  // group and not assumed.
  const std::string second = ordered->bookmark_ids[1];
  ASSERT_TRUE(move(g.id, "b3", second).ok());
  EXPECT_EQ(keys().at("b3"), "t");  // between m and m falls back to after m
}

TEST_F(Groups, MembersAddedAndRemoved) {
  auto g = create("G");
  member(g.id, "b1", true);
  const auto rows_before = items().size();
  const auto count = store->change_count.load();
  // Adding a member that is already there creates no second row, but the call still counts as a
  // change.
  auto again = member(g.id, "b1", true);
  EXPECT_EQ(again.bookmark_ids, std::vector<std::string>{"b1"});
  EXPECT_EQ(items().size(), rows_before);
  EXPECT_EQ(store->change_count.load(), count + 1);

  // Removing a bookmark that was never in the group is accepted and leaves the members as they
  // were.
  auto none = member(g.id, "b9", false);
  EXPECT_EQ(none.bookmark_ids, std::vector<std::string>{"b1"});
  EXPECT_EQ(store->change_count.load(), count + 2);

  member(g.id, "b2", true);
  clock.set(7'000);
  // Removal marks the row deleted. Adding the bookmark again makes a new row at the end of the
  // group and does not bring back the old place.
  auto removed = member(g.id, "b1", false);
  EXPECT_EQ(removed.bookmark_ids, std::vector<std::string>{"b2"});
  auto readd = member(g.id, "b1", true);
  EXPECT_EQ(readd.bookmark_ids, (std::vector<std::string>{"b2", "b1"}));
  auto all = items();
  // Three rows: the deleted one of b1, the one of b2, and the new one of b1.
  ASSERT_EQ(all.size(), 3u);
  int tombstones = 0;
  for (const auto& i : all)
    if (i.deleted_at) {
      ++tombstones;
      EXPECT_EQ(i.bookmark_id, "b1");
      EXPECT_EQ(*i.deleted_at, 7'000);
    }
  EXPECT_EQ(tombstones, 1);
  // The live row of b2 has t, so the new row gets the next key after it, w; the old m stays with
  // the deleted row.
  EXPECT_EQ(keys().at("b1"), "w");

  // The group is checked before the membership: even a removal that would do nothing is refused
  // when the group is unknown.
  expect_problem(store->set_bookmark_group_member(model::SetGroupMemberArgs{"nope", "b1", false}),
                 Problem::no_such_group("nope"));
}

TEST_F(Groups, SwitchedOffBookmarksStayListed) {
  auto bm = store->set_bookmark(model::SetBookmarkArgs{1001001, "", true});
  ASSERT_TRUE(bm.ok() && *bm);
  auto g = create("G");
  member(g.id, (*bm)->id, true);
  // Switching the bookmark off marks its own row and leaves the membership alone, so the group
  // still lists the id.
  ASSERT_TRUE(store->set_bookmark(model::SetBookmarkArgs{1001001, "", false}).ok());
  auto read = store->read_group(g.id);
  ASSERT_TRUE(read.ok());
  EXPECT_EQ(read->bookmark_ids, std::vector<std::string>{(*bm)->id});
}

TEST_F(Groups, ListingSortsNamesByBytes) {
  auto apple = create("apple");
  auto zebra = create("Zebra");
  auto zebra2 = create("Zebra");
  member(apple.id, "x", true);
  auto list = store->list_bookmark_groups();
  ASSERT_TRUE(list.ok());
  ASSERT_EQ(list->size(), 3u);
  // An upper-case Z has a lower byte value than a lower-case a, so Zebra comes before apple
  // although it was created later.
  EXPECT_EQ((*list)[0].name, "Zebra");
  EXPECT_EQ((*list)[1].name, "Zebra");
  // Groups may share a name; the id then decides, which keeps their order stable.
  EXPECT_LT((*list)[0].id, (*list)[1].id);
  EXPECT_EQ((*list)[2].id, apple.id);
  EXPECT_EQ((*list)[2].bookmark_ids, std::vector<std::string>{"x"});
  (void)zebra;
  (void)zebra2;
}

TEST_F(Groups, FailedReadBackChangesNothing) {
  // The read-back of a new group fails: the create rolls back, so a retry cannot duplicate it.
  ASSERT_TRUE(store->with_conn([](db::Connection& c) {
                     // The trigger turns the stored name into a BLOB right after the insert, so
                     // the insert itself works and the failure comes when the new row is read
                     // back.
                     return c.exec("CREATE TRIGGER spoil AFTER INSERT ON bookmark_group BEGIN "
                                   "UPDATE bookmark_group SET name = CAST(name AS BLOB) WHERE id = new.id; END");
                   }).ok());
  auto r = store->set_bookmark_group(model::SetBookmarkGroupArgs{std::nullopt, "G", false});
  ASSERT_FALSE(r.ok());
  ASSERT_NE(r.error().problem(), nullptr);
  // The caller sees the failed read-back as a missing group, not as an Sqlite error.
  EXPECT_EQ(r.error().problem()->kind(), Problem::Kind::NoSuchGroup);
  // Counts the rows directly, since a listing could fail on or hide a spoiled row that had been
  // left behind.
  auto count = store->with_conn([](db::Connection& c) -> Result<std::int64_t> {
    db::Statement st = TRY(c.prepare("SELECT COUNT(*) FROM bookmark_group"));
    TRY(st.step());
    return st.column_int(0);
  });
  ASSERT_TRUE(count.ok());
  EXPECT_EQ(*count, 0);
  // The insert had already run when the failure came, so the count may not rise before the
  // read-back has succeeded.
  EXPECT_EQ(store->change_count.load(), 0u);
}

}  // namespace
