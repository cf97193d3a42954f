// Note conflicts: ids derived from the kept body, recording once.
#include <gtest/gtest.h>

#include "store_fixture.hpp"
#include "text/digest.hpp"
#include "user/notes.hpp"

using namespace ostrane;
using namespace store_test;
using user::notes::BodyColumns;
namespace notes = ostrane::user::notes;

namespace {
// Writes the parent note by plain SQL so a test can choose its id. The id is pasted into the
// statement, so it must not contain a single quote.
void insert_note(db::Connection& c, const std::string& id) {
  ASSERT_TRUE(c.exec(("INSERT INTO notes (id, verse_id, quote, content_sha256, created_at, updated_at, device_id, "
                      "content_version) VALUES ('" + id + "', 43003016, 'q', 'd', 1, 1, 'dev', 'cv')")
                         .c_str())
                  .ok());
}
std::int64_t conflict_rows(db::Connection& c) {
  auto st = c.prepare("SELECT count(*) FROM note_conflicts");
  EXPECT_TRUE(st->step().value());
  return st->column_int(0).value();
}
}  // namespace

TEST(StoreConflicts, IdCoversEveryPartButTheDeviceName) {
  // Both optionals are empty here, yet the mime separator is still written. The expected bytes
  // therefore end in two 0x1F in a row.
  const BodyColumns text{"text", "hi", std::nullopt, std::nullopt};
  // The bytes: note id, device id, updated_at, kind, text, mime, each followed by 0x1F, then the blob.
  EXPECT_EQ(notes::conflict_id("n", text, -5, "dev"),
            text::sha256_hex(std::string("n\x1F" "dev\x1F-5\x1Ftext\x1Fhi\x1F\x1F")).substr(0, 32));
  const BodyColumns ink{"ink", "", std::vector<unsigned char>{1, 2, 3}, "image/png"};
  // The literals are split after some `\x1F` because a hex escape takes in each hex digit that
  // follows: `\x1F7` or `\x1Fd` would be read as one escape. The id is the first 32 hex characters
  // of the digest.
  EXPECT_EQ(notes::conflict_id("n", ink, 7, "dev"),
            text::sha256_hex(std::string("n\x1F" "dev\x1F" "7\x1Fink\x1F\x1Fimage/png\x1F\x01\x02\x03")).substr(0, 32));

  const std::string base = notes::conflict_id("n", ink, 7, "dev");
  EXPECT_EQ(base.size(), 32u);
  EXPECT_NE(notes::conflict_id("n", ink, 8, "dev"), base);
  EXPECT_NE(notes::conflict_id("n", ink, 7, "dev2"), base);
  BodyColumns other_byte = ink;
  // Changes only the last byte from 3 to 4, so the id must depend on the blob's content and not
  // just on its length.
  other_byte.blob->back() = 4;
  EXPECT_NE(notes::conflict_id("n", other_byte, 7, "dev"), base);
}

TEST(StoreConflicts, RecordingTheSameVersionTwiceStoresOneRow) {
  TempDir dir;
  TestClock clock;
  auto store = open_store(dir.file("ostrane.sqlite"), clock);
  ASSERT_TRUE(store);
  store->with_conn([](db::Connection& c) {
    insert_note(c, "n1");
    // The blob is present but has length zero, which differs from the nullopt of a text body.
    const BodyColumns body{"ink", "", std::vector<unsigned char>{}, "image/png"};
    auto first = notes::record_conflict(c, "n1", body, 10, "peer", "Laptop");
    ASSERT_TRUE(first.ok()) << first.error().message();
    EXPECT_TRUE(*first);
    // Note, body, time and device id are unchanged, so the derived id is the same and the call
    // returns false. The row keeps the first name, "Laptop".
    auto second = notes::record_conflict(c, "n1", body, 10, "peer", "Other name");
    ASSERT_TRUE(second.ok());
    EXPECT_FALSE(*second);
    EXPECT_EQ(conflict_rows(c), 1);
    // An empty blob is stored as a zero-length blob, not NULL.
    auto st = c.prepare("SELECT typeof(body_blob), device_name, seen FROM note_conflicts");
    ASSERT_TRUE(st->step().value());
    EXPECT_EQ(st->column_text(0).value(), "blob");
    EXPECT_EQ(st->column_text(1).value(), "Laptop");
    EXPECT_EQ(st->column_int(2).value(), 0);

    // Moving only updated_at from 10 to 11 gives another id, so the same body is recorded as a
    // second row.
    auto later = notes::record_conflict(c, "n1", body, 11, "peer", "Laptop");
    ASSERT_TRUE(later.ok());
    EXPECT_TRUE(*later);
    // A conflict for an unknown note is an error and not a false result, so callers can tell it
    // from a repeat. The row count stays at 2.
    auto missing = notes::record_conflict(c, "no-such-note", body, 10, "peer", "");
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error().kind(), Error::Kind::Sqlite);
    EXPECT_EQ(conflict_rows(c), 2);
  });
}
