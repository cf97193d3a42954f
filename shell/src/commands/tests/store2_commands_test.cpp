// The bookmark, group, position and recent-passage commands over a real store and a small
// content table: answers as JSON, refusals, and the events that follow.
#include <gtest/gtest.h>

#include "../../../../core/tests/facade_fixture.hpp"

#include <atomic>
#include <cstdlib>
#include <filesystem>

#include "commands/bridge.hpp"
#include "inline_host.hpp"
#include "facade/test_parts.hpp"
#include "json/json.hpp"
#include "user/store.hpp"

using namespace ostrane;
using namespace ostrane::commands;

namespace {

// Each test gets its own folder, store and core, with a clock that stands still, so whole replies
// can be compared, times included.
class Commands : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (std::filesystem::temp_directory_path() / "ostrane-cmd-XXXXXX").string();
    // mkdtemp replaces the six X characters in place, so it needs a writable buffer, and the path
    // may be copied to dir only after this call.
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    dir = tmpl;
    host.core = std::make_shared<OstraneCore>(dir);
    // The store reads its time from ms, which stays at 1000 unless a test changes it; hence
    // updatedAt is 1000 in the replies below.
    ASSERT_NE(facade_test::attach_one_verse_and_store(*host.core, dir, [this] { return ms.load(); }), nullptr);
    events.emplace(host.core->subscribe());
  }
  void TearDown() override {
    // The core goes first, so that the store is let go before its folder is deleted.
    host.core.reset();
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }

  Reply call(std::string_view name, std::string_view args) { return bridge_test::call(host, name, args); }
  // For calls that must succeed. A failure is recorded but the test goes on with an empty value,
  // so a caller should check before it follows find().
  json::Value ok_value(std::string_view name, std::string_view args) {
    Reply r = call(name, args);
    EXPECT_TRUE(r.ok) << name << ": " << r.json;
    auto v = json::parse(r.json);
    EXPECT_TRUE(v.ok()) << r.json;
    return v ? std::move(v).value() : json::Value();
  }
  // Empties the queue, so each call reports only what happened since the previous one. Events of
  // other kinds are taken out and dropped without a trace.
  std::vector<std::vector<VerseId>> changes() {
    std::vector<std::vector<VerseId>> out;
    while (auto e = events->try_recv())
      if (auto* c = std::get_if<events::AnnotationsChanged>(&*e)) out.push_back(c->verse_ids);
    return out;
  }

  std::filesystem::path dir;
  std::atomic<std::int64_t> ms{1'000};
  bridge_test::InlineHost host;
  // Optional because a receiver can only be had from a core, which SetUp creates.
  std::optional<events::EventReceiver> events;
};

TEST_F(Commands, Bookmarks) {
  json::Value b = ok_value("setBookmark", R"({"args":{"verseId":43003016,"label":"love","on":true}})");
  ASSERT_TRUE(b.is_object());
  const std::string id = b.find("id")->as_string();
  // The id is made by the store and unknown beforehand, so it is taken from the reply and built
  // into the expected text.
  const std::string expected = "{\"id\":\"" + id +
                               "\",\"verseId\":43003016,\"label\":\"love\",\"reference\":\"John 3:16\","
                               "\"preview\":\"For God so loved the world\",\"updatedAt\":1000,\"deleted\":false}";
  EXPECT_EQ(call("listBookmarks", "{}"), (Reply{true, "[" + expected + "]"}));
  EXPECT_EQ(call("setBookmark", R"({"args":{"verseId":43003016,"label":"","on":false}})"), (Reply{true, "null"}));
  EXPECT_EQ(call("listBookmarks", "{}"), (Reply{true, "[]"}));
  // Setting and removing the bookmark each publish its verse; the listings in between publish
  // nothing.
  EXPECT_EQ(changes(), (std::vector<std::vector<VerseId>>{{43003016}, {43003016}}));

  // 43003000 would be verse 0 of John 3. It is a valid integer, so the refusal comes from the
  // store's own check of the verse.
  Reply refused = call("setBookmark", R"({"args":{"verseId":43003000,"label":"","on":true}})");
  EXPECT_EQ(refused, (Reply{false, "\"invalid annotation: 43003000\u201343003000 is not a range the canon has\""}));
  // The queue was emptied above, so this shows that a refused write publishes no event.
  EXPECT_TRUE(changes().empty());
  EXPECT_FALSE(call("setBookmark", R"({"args":{"verseId":43003016,"on":true}})").ok);  // label missing
}

TEST_F(Commands, Groups) {
  // The blanks around the name are trimmed before it is stored.
  json::Value g = ok_value("setBookmarkGroup", R"({"args":{"name":"  Psalms ","delete":false}})");
  const std::string id = g.find("id")->as_string();
  EXPECT_EQ(g.find("name")->as_string(), "Psalms");
  // No bookmarks b1 and b2 exist in this store; membership is accepted by id alone.
  ok_value("setBookmarkGroupMember", R"({"args":{"groupId":")" + id + R"(","bookmarkId":"b1","on":true}})");
  ok_value("setBookmarkGroupMember", R"({"args":{"groupId":")" + id + R"(","bookmarkId":"b2","on":true}})");
  // The members were added as b1, b2; moving b2 before b1 must give b2, b1.
  Reply moved =
      call("moveBookmarkInGroup", R"({"args":{"groupId":")" + id + R"(","bookmarkId":"b2","beforeBookmarkId":"b1"}})");
  EXPECT_EQ(moved, (Reply{true, "{\"id\":\"" + id +
                                    "\",\"name\":\"Psalms\",\"bookmarkIds\":[\"b2\",\"b1\"],\"updatedAt\":1000,"
                                    "\"deleted\":false}"}));
  EXPECT_EQ(call("listBookmarkGroups", "{}"), (Reply{true, "[" + moved.json + "]"}));
  Reply not_member = call("moveBookmarkInGroup", R"({"args":{"groupId":")" + id + R"(","bookmarkId":"b9"}})");
  EXPECT_FALSE(not_member.ok);
  // An empty name is accepted when deleting, as the id says which group is meant.
  EXPECT_EQ(call("setBookmarkGroup", R"({"args":{"id":")" + id + R"(","name":"","delete":true}})"), (Reply{true, "null"}));
  EXPECT_EQ(call("listBookmarkGroups", "{}"), (Reply{true, "[]"}));
  // Five events: one create, two members added, one move and one delete. The refused move adds
  // none, and the verse lists are empty because a group change names no verse.
  EXPECT_EQ(changes(), (std::vector<std::vector<VerseId>>(5, std::vector<VerseId>{})));
}

TEST_F(Commands, PositionsAndRecentPassages) {
  EXPECT_EQ(call("getPosition", R"({"scope":"reader"})"), (Reply{true, "null"}));
  EXPECT_EQ(call("setPosition", R"({"args":{"scope":"reader","verseId":43003016}})"),
            (Reply{true, "{\"scope\":\"reader\",\"verseId\":43003016,\"updatedAt\":1000}"}));
  EXPECT_EQ(call("getPosition", R"({"scope":"reader"})"),
            (Reply{true, "{\"scope\":\"reader\",\"verseId\":43003016,\"updatedAt\":1000}"}));
  EXPECT_FALSE(call("setPosition", R"({"args":{"scope":"","verseId":43003016}})").ok);
  EXPECT_EQ(call("takeContinueOffer", "{}"), (Reply{true, "null"}));
  EXPECT_EQ(call("recordVisit", R"({"verseId":43003016})"), (Reply{true, "null"}));
  EXPECT_EQ(call("recordVisit", R"({"verseId":1001001})"), (Reply{true, "null"}));
  EXPECT_FALSE(call("recordVisit", R"({"verseId":67001001})").ok);
  // Both visits carry the same clock reading, yet the later one is listed first. The refused visit
  // to book 67 leaves no entry.
  EXPECT_EQ(call("listRecentPassages", "{}"),
            (Reply{true, "[{\"verseId\":1001001,\"reference\":\"Genesis 1:1\"},"
                         "{\"verseId\":43003016,\"reference\":\"John 3:16\"}]"}));
  // Positions and visits are not annotations, so they must not announce a change of any.
  EXPECT_TRUE(changes().empty());
}

}  // namespace
