/*
 * Checks that attach_content puts the content reader and the annotation store in place as a pair,
 * or on failure leaves the facade as it was. The tests build a small content database with Fixture
 * and pass it through verify::verify, whose VerifiedContent is what attach_content takes. The core
 * gets a temporary data folder, in which the store file ostrane.sqlite appears. Results are read
 * back through the public checks and through PartsForTest, which reaches the attached parts
 * directly.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "content_fixture.hpp"
#include "facade/content_verses.hpp"
#include "facade/test_parts.hpp"
#include "ostrane/core.hpp"
#include "text/digest.hpp"
#include "user/store.hpp"
#include "verify/verify.hpp"

using namespace ostrane;
using ostrane::testing_content::Fixture;
using ostrane::testing_content::TempDir;
using facade::Part;

namespace {

// Two verses of John 3, with the digest the database records for them.
void john_3(Fixture& fx, std::string_view v16 = "For God so loved the world") {
  fx.add_verse(43003016, v16);
  fx.add_verse(43003017, "For God did not send his Son");
  // The digest covers one line per verse: id, tab, text, newline, in id order. These texts must
  // stay the same as those given to add_verse, or the recorded digest no longer fits the rows.
  const std::string rows = "43003016\t" + std::string(v16) + "\n43003017\tFor God did not send his Son\n";
  fx.meta("verses_sha256", text::sha256_hex(rows));
}

// Turns a fixture into the VerifiedContent that attach_content needs. The lambda is called on the
// spot, so verify receives the digest string itself, read beforehand from content_meta over the
// same connection.
verify::VerifiedContent verified(Fixture& fx) {
  auto conn = fx.open();
  auto outcome = verify::verify(conn, fx.file().string(), [&] {
    auto st = conn.prepare("SELECT value FROM content_meta WHERE key = 'verses_sha256'");
    EXPECT_TRUE(st.ok() && st->step().ok());
    return st->column_text(0).value();
  }());
  auto* v = std::get_if<verify::VerifiedContent>(&outcome);
  EXPECT_NE(v, nullptr);
  return *v;
}

// Success becomes "ok", so one string comparison covers both the outcome and the error text.
std::string message_of(const Result<void>& r) { return r ? std::string("ok") : r.error().message(); }

// Restores USER and USERNAME when the test ends, also when an ASSERT returns from it early, so
// changes to the environment do not leak into later tests.
class EnvGuard {
 public:
  EnvGuard() {
    for (const char* k : {"USER", "USERNAME"}) {
      // The value is copied into a string at once, because a later setenv may make the pointer
      // from getenv stale. An unset variable is kept as nullopt, apart from an empty one.
      const char* v = std::getenv(k);
      saved_.emplace_back(k, v ? std::optional<std::string>(v) : std::nullopt);
    }
  }
  ~EnvGuard() {
    for (const auto& [k, v] : saved_) {
      // A variable that was unset has to be unset again: restoring it as "" would count as set and
      // change the device name.
      if (v) setenv(k.c_str(), v->c_str(), 1); else unsetenv(k.c_str());
    }
  }

 private:
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

}  // namespace

TEST(FacadeAttach, AttachesContentAndStoreTogetherAndEmitsNothing) {
  EnvGuard env;
  // With USER gone, the device name has to come from USERNAME, which gives "bo (linux)" below.
  unsetenv("USER");
  setenv("USERNAME", "bo", 1);
  Fixture fx;
  john_3(fx);
  TempDir data;
  auto core = std::make_shared<OstraneCore>(data.path());
  // Subscribing comes before the attach, so that an event sent while attaching would be waiting in
  // rx when it is polled.
  auto rx = core->subscribe();

  auto r = core->attach_content(verified(fx));
  ASSERT_TRUE(r.ok()) << r.error().message();
  EXPECT_TRUE(core->has_content());
  EXPECT_TRUE(core->has_store());
  EXPECT_TRUE(core->check_part("setHighlight", Part::Both).ok());
  EXPECT_TRUE(std::filesystem::exists(data.path() / "ostrane.sqlite"));
  EXPECT_EQ(rx.try_recv(), std::nullopt);

  auto* store = facade::PartsForTest::store(*core);
  ASSERT_NE(store, nullptr);
  EXPECT_EQ(store->device_name(), "bo (linux)");
  // The store takes over the digest of the verified verses as its content version; it is computed
  // here again from the same two lines.
  EXPECT_EQ(store->content_version(), text::sha256_hex("43003016\tFor God so loved the world\n43003017\tFor God did not send his Son\n"));
  facade::ContentVerses verses(*facade::PartsForTest::content(*core));
  EXPECT_EQ(verses.verse_text(43003016), "For God so loved the world");
  // 43003099 is not among the two rows. It reads as none, and failure() stays empty because an
  // absent verse is not a failed read.
  EXPECT_EQ(verses.verse_text(43003099), std::nullopt);
  EXPECT_FALSE(verses.failure().has_value());
}

TEST(FacadeAttach, ContentThatDoesNotOpenLeavesTheFacadeWithoutParts) {
  Fixture fx;
  john_3(fx);
  auto content = verified(fx);
  // The file goes away after verification has passed but before the attach, so the failure comes
  // from opening the content and not from checking it.
  std::filesystem::remove(fx.file());
  TempDir data;
  OstraneCore core(data.path());
  auto r = core.attach_content(content);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().kind(), Error::Kind::Sqlite);
  EXPECT_FALSE(core.has_content());
  EXPECT_FALSE(core.has_store());
  EXPECT_FALSE(std::filesystem::exists(data.path() / "ostrane.sqlite"));  // the store was never opened
  EXPECT_EQ(message_of(core.check_part("getChapter", Part::Content)),
            "getChapter needs the content database reader, which is not in this build");
  EXPECT_EQ(message_of(core.check_part("listHighlights", Part::Store)),
            "listHighlights needs the annotations store, which is not in this build");
}

TEST(FacadeAttach, AStoreTooNewKeepsTheContentDetachedToo) {
  Fixture fx;
  john_3(fx);
  TempDir data;
  {
    // Prepares a store file with schema version 99. The inner block ends the connection's life
    // before attach_content opens the same file.
    auto db = db::Connection::open((data.path() / "ostrane.sqlite").string(), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    ASSERT_TRUE(db.ok());
    ASSERT_TRUE(db->exec("PRAGMA user_version = 99").ok());
  }
  OstraneCore core(data.path());
  // The content is sound here, so the store alone makes the attach fail. The content must then not
  // stay behind without a store.
  auto r = core.attach_content(verified(fx));
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().kind(), Error::Kind::SchemaTooNew);
  EXPECT_FALSE(core.has_content());
  EXPECT_FALSE(core.has_store());
}

TEST(FacadeAttach, ASecondAttachReplacesBothParts) {
  Fixture first, second;
  // The two fixtures differ in the text of 43003016, so both the verse and the digest tell which
  // content is in place.
  john_3(first);
  john_3(second, "For God so loved the whole world");
  TempDir data;
  OstraneCore core(data.path());
  ASSERT_TRUE(core.attach_content(verified(first)).ok());
  // Both attaches use one data folder, so the second opens the store file that the first one made,
  // and its content version must move to the second digest.
  ASSERT_TRUE(core.attach_content(verified(second)).ok());
  facade::ContentVerses verses(*facade::PartsForTest::content(core));
  EXPECT_EQ(verses.verse_text(43003016), "For God so loved the whole world");
  EXPECT_EQ(facade::PartsForTest::store(core)->content_version(),
            text::sha256_hex("43003016\tFor God so loved the whole world\n43003017\tFor God did not send his Son\n"));

  // A failed attach afterwards keeps the parts already in place.
  Fixture third;
  john_3(third);
  auto gone = verified(third);
  // As above, deleting the file after verification makes the opening fail; the verse read below
  // must still come from the second fixture.
  std::filesystem::remove(third.file());
  EXPECT_FALSE(core.attach_content(gone).ok());
  EXPECT_TRUE(core.has_content());
  EXPECT_EQ(facade::ContentVerses(*facade::PartsForTest::content(core)).verse_text(43003016),
            "For God so loved the whole world");
}
