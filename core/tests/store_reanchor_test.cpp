// Re-anchoring passes over stored highlights and verse notes.
#include <gtest/gtest.h>

#include "store_fixture.hpp"
#include "user/kv.hpp"
#include "user/rows.hpp"

// Row specs leave their trailing fields at the defaults.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

using namespace ostrane;
using namespace store_test;
using user::HighlightRow;
using user::NoteRow;
using user::ReanchorCounts;
namespace anchors = ostrane::user::anchors;

namespace {

// Offsets in the rows below refer to this text: "the" is 3 to 6, "the beginning" 3 to 16 and "God"
// 17 to 20.
const std::string GEN = "In the beginning God created";
const VerseId V1 = 1001001, V2 = 1001002, V3 = 1001003, V4 = 1001004, V5 = 1001005;

// One row as it might arrive from another device. By default it is live, not stale and written
// against content V1. The first six fields are given in order, the rest as a test needs them.
struct RowSpec {
  std::string id;
  VerseId verse;
  std::string quote;
  std::string digest;
  std::optional<int> start, end;
  int stale = 0;
  std::int64_t updated_at = 100;
  std::optional<std::int64_t> deleted_at;
  std::string content_version = CONTENT_V1;
};

std::string opt(std::optional<int> v) { return v ? std::to_string(*v) : "NULL"; }
// Adds the quotes and escapes nothing, so s must not contain a single quote.
std::string q(const std::string& s) { return "'" + s + "'"; }

// Writes by SQL instead of through the store's own calls, so the test picks stamp, digest and
// content version itself. created_at is 50 and the device 'peer', which lets a test see whether a
// pass touched them.
void insert_highlight(user::Store& store, const RowSpec& r) {
  store.with_conn([&](db::Connection& c) {
    const std::string sql =
        "INSERT INTO highlights (id, verse_id, quote, content_sha256, start_offset, end_offset, color, stale, "
        "created_at, updated_at, deleted_at, device_id, content_version) VALUES (" +
        q(r.id) + ", " + std::to_string(r.verse) + ", " + q(r.quote) + ", " + q(r.digest) + ", " + opt(r.start) +
        ", " + opt(r.end) + ", 'amber', " + std::to_string(r.stale) + ", 50, " + std::to_string(r.updated_at) +
        ", " + (r.deleted_at ? std::to_string(*r.deleted_at) : "NULL") + ", 'peer', " + q(r.content_version) + ")";
    ASSERT_TRUE(c.exec(sql.c_str()).ok()) << sql;
  });
}

// For the chapter and book scopes the caller passes the matching stored id and an empty quote and
// digest.
void insert_note(user::Store& store, const RowSpec& r, const std::string& scope = "verse") {
  store.with_conn([&](db::Connection& c) {
    const std::string sql =
        "INSERT INTO notes (id, verse_id, quote, content_sha256, start_offset, end_offset, body_text, stale, "
        "created_at, updated_at, deleted_at, device_id, content_version, scope) VALUES (" +
        q(r.id) + ", " + std::to_string(r.verse) + ", " + q(r.quote) + ", " + q(r.digest) + ", " + opt(r.start) +
        ", " + opt(r.end) + ", 'body', " + std::to_string(r.stale) + ", 50, " + std::to_string(r.updated_at) + ", " +
        (r.deleted_at ? std::to_string(*r.deleted_at) : "NULL") + ", 'peer', " + q(r.content_version) + ", " +
        q(scope) + ")";
    ASSERT_TRUE(c.exec(sql.c_str()).ok()) << sql;
  });
}

// Reads by id whatever the state, so tombstones and stale rows are found too.
HighlightRow highlight(user::Store& store, const std::string& id) {
  return store.with_conn([&](db::Connection& c) {
    auto st = c.prepare(std::string("SELECT ") + HighlightRow::COLUMNS + " FROM highlights WHERE id = ?1");
    EXPECT_TRUE(st->bind_text(1, id).ok());
    EXPECT_TRUE(st->step().value());
    return HighlightRow::from_row(*st).value();
  });
}

NoteRow note(user::Store& store, const std::string& id) {
  return store.with_conn([&](db::Connection& c) {
    auto st = c.prepare(std::string("SELECT ") + NoteRow::COLUMNS + " FROM notes WHERE id = ?1");
    EXPECT_TRUE(st->bind_text(1, id).ok());
    EXPECT_TRUE(st->step().value());
    return NoteRow::from_row(*st).value();
  });
}

class Reanchor : public ::testing::Test {
 protected:
  // The store runs against content V2; the rows were written against V1.
  void SetUp() override {
    // Opening with V2 makes the default rows, marked V1, count as written against other content.
    store = open_store(dir.file("ostrane.sqlite"), clock, CONTENT_V2);
    ASSERT_TRUE(store);
  }
  TempDir dir;
  TestClock clock;
  MapVerses verses;
  std::unique_ptr<user::Store> store;
};

}  // namespace

TEST_F(Reanchor, FirstAttachAndSameVersionReadNothing) {
  auto first = store->reanchor_if_content_changed(verses);
  ASSERT_TRUE(first.ok());
  // No version has been recorded yet and there are no rows, so the call has nothing to check and
  // just records V2 as seen.
  EXPECT_EQ(*first, (ReanchorCounts{0, 0}));
  EXPECT_EQ(user::kv::get_kv(*store, "content_version_seen"), CONTENT_V2);

  // A row that a pass would flag is not looked at while the version is the one seen.
  insert_highlight(*store, {"h", V1, "the", anchors::verse_sha256(GEN), 3, 6});
  auto again = store->reanchor_if_content_changed(verses);
  ASSERT_TRUE(again.ok());
  EXPECT_EQ(*again, (ReanchorCounts{0, 0}));
  // Zero calls shows that the version is compared before any verse text is fetched.
  EXPECT_EQ(verses.calls(), 0);
  EXPECT_FALSE(highlight(*store, "h").stale);
}

TEST_F(Reanchor, OutcomesOfAFullPass) {
  const std::string gen_digest = anchors::verse_sha256(GEN);
  const std::string changed = "And In the beginning God created";
  verses.set(V1, GEN);      // unchanged text
  verses.set(V2, changed);  // one word inserted
  verses.set(V4, "God and God");
  verses.set(V5, GEN + " the heavens");  // words added after the old text
  // V3 is missing from the content.

  insert_highlight(*store, {"back", V1, "the", gen_digest, 3, 6, /*stale*/ 1});
  insert_highlight(*store, {"fine", V1, GEN, gen_digest, std::nullopt, std::nullopt, 0, 100, std::nullopt, CONTENT_V2});
  // "And " puts four bytes in front, so the quote is expected at 3 + 4 = 7 to 16 + 4 = 20.
  insert_highlight(*store, {"moved", V2, "the beginning", gen_digest, 3, 16});
  insert_highlight(*store, {"gone", V3, "the", gen_digest, 3, 6});
  // The quote occurs at 0 and at 8, and neither is the old place at 17. With no way to tell which
  // is meant, the row is flagged rather than guessed.
  insert_highlight(*store, {"twice", V4, "God", gen_digest, 17, 20});
  // Its verse is missing as well, but a tombstone is not checked and so must stay unflagged.
  insert_highlight(*store, {"tomb", V3, "the", gen_digest, 3, 6, 0, 100, 100});
  // A note on a whole verse has no offsets. Its quote, the full old text, is still found at the
  // start of the longer one.
  insert_note(*store, {"vnote", V5, GEN, gen_digest, std::nullopt, std::nullopt});
  insert_note(*store, {"chapter", 1001000, "", "", std::nullopt, std::nullopt}, "chapter");
  insert_note(*store, {"book", 1000000, "", "", std::nullopt, std::nullopt}, "book");
  insert_note(*store, {"vtomb", V3, GEN, gen_digest, std::nullopt, std::nullopt, 0, 100, 100});

  const HighlightRow gone_before = highlight(*store, "gone");
  // No version has been recorded as seen, so this runs a full pass over live highlights and verse
  // notes.
  auto r = store->reanchor_if_content_changed(verses);
  ASSERT_TRUE(r.ok()) << r.error().message();
  EXPECT_EQ(*r, (ReanchorCounts{2, 2}));  // moved: "moved", "vnote"; flagged: "gone", "twice"

  const HighlightRow back = highlight(*store, "back");
  EXPECT_FALSE(back.stale);
  EXPECT_EQ(back.content_version, CONTENT_V2);

  const HighlightRow moved = highlight(*store, "moved");
  EXPECT_EQ(moved.start_offset, 7u);
  EXPECT_EQ(moved.end_offset, 20u);
  EXPECT_EQ(moved.quote, "the beginning");
  EXPECT_EQ(moved.content_sha256, anchors::verse_sha256(changed));
  EXPECT_EQ(moved.content_version, CONTENT_V2);
  // Re-anchoring is not an edit by the user. Stamp and device stay as they were, so the row does
  // not pass for a newer version of itself.
  EXPECT_EQ(moved.updated_at, 100);
  EXPECT_EQ(moved.created_at, 50);
  EXPECT_EQ(moved.device_id, "peer");

  const HighlightRow gone = highlight(*store, "gone");
  EXPECT_TRUE(gone.stale);
  // A flagged row keeps its old offsets, digest and version. They are what a later pass needs to
  // find the place again if the text comes back.
  EXPECT_EQ(gone.start_offset, gone_before.start_offset);
  EXPECT_EQ(gone.content_sha256, gone_before.content_sha256);
  EXPECT_EQ(gone.content_version, CONTENT_V1);
  EXPECT_TRUE(highlight(*store, "twice").stale);
  EXPECT_FALSE(highlight(*store, "tomb").stale);

  const NoteRow vnote = note(*store, "vnote");
  EXPECT_EQ(vnote.content_sha256, anchors::verse_sha256(GEN + " the heavens"));
  // The note stays on the whole verse: it takes the new digest but gains no offsets.
  EXPECT_EQ(vnote.start_offset, std::nullopt);
  EXPECT_EQ(vnote.content_version, CONTENT_V2);
  // Chapter and book notes have no quote to look for and "vtomb" is deleted, so the pass leaves
  // their version at V1.
  for (const char* id : {"chapter", "book", "vtomb"}) {
    const NoteRow n = note(*store, id);
    EXPECT_EQ(n.content_version, CONTENT_V1) << id;
    EXPECT_FALSE(n.stale) << id;
  }

  auto counts = store->with_conn([](db::Connection& c) { return anchors::stale_counts(c); });
  ASSERT_TRUE(counts.ok());
  // The pair is highlights first, then notes.
  EXPECT_EQ(counts->first, 2u);
  EXPECT_EQ(counts->second, 0u);
  // A pass does not raise the change count, even though it wrote rows.
  EXPECT_EQ(store->change_count.load(), 0u);
  EXPECT_EQ(user::kv::get_kv(*store, "content_version_seen"), CONTENT_V2);
}

TEST_F(Reanchor, AfterAMergeOnlyOtherVersionsAreChecked) {
  const std::string gen_digest = anchors::verse_sha256(GEN);
  // Both verses are missing: any row that is checked is flagged.
  insert_highlight(*store, {"own", V3, "the", gen_digest, 3, 6, 0, 100, std::nullopt, CONTENT_V2});
  insert_highlight(*store, {"merged", V3, "the", gen_digest, 3, 6, 0, 100, std::nullopt, CONTENT_V1});
  // With true, the pass takes just the rows whose content version differs from the store's. "own"
  // is marked V2 and is skipped although its verse is missing.
  auto r = store->reanchor(verses, true);
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(*r, (ReanchorCounts{0, 1}));
  EXPECT_FALSE(highlight(*store, "own").stale);
  EXPECT_TRUE(highlight(*store, "merged").stale);
  // A stale row keeps its version, so the next pass after a merge checks it again.
  auto again = store->reanchor(verses, true);
  ASSERT_TRUE(again.ok());
  // The flagged figure counts rows found without a place in this pass, including one that was
  // already stale.
  EXPECT_EQ(*again, (ReanchorCounts{0, 1}));
}

TEST_F(Reanchor, StaleCountsIgnoreTombstones) {
  insert_highlight(*store, {"a", V1, "x", "d", std::nullopt, std::nullopt, 1});
  insert_highlight(*store, {"b", V1, "x", "d", std::nullopt, std::nullopt, 1, 100, 100});
  insert_note(*store, {"n", V1, "x", "d", std::nullopt, std::nullopt, 1, 100, 90});
  insert_note(*store, {"m", V2, "x", "d", std::nullopt, std::nullopt, 1});
  auto counts = store->with_conn([](db::Connection& c) { return anchors::stale_counts(c); });
  ASSERT_TRUE(counts.ok());
  // "a" and "m" are the live ones. Any deleted_at excludes a row, whether it equals updated_at, as
  // in "b", or lies before it, as in "n".
  EXPECT_EQ(*counts, std::make_pair(1u, 1u));
}

// The user re-makes a highlight while the pass fetches verse texts; the pass's write, computed
// from the old row, must not land on the new one.
TEST_F(Reanchor, RowRewrittenDuringThePassIsLeftAlone) {
  // Changes the rows from inside the text lookup, which falls between the pass's reading of the
  // rows and its writes.
  class RewritingVerses : public user::VerseText {
   public:
    RewritingVerses(user::Store& s, std::string text) : store_(s), text_(std::move(text)) {}
    std::optional<std::string> verse_text(VerseId) const override {
      // Takes the store's mutex: a pass that held it here would deadlock.
      store_.with_conn([](db::Connection& c) {
        EXPECT_TRUE(c.exec("UPDATE highlights SET start_offset = 0, end_offset = 2, quote = 'In', updated_at = 200, "
                           "content_sha256 = 'new' WHERE id = 'h'")
                        .ok());
        // Just the stamp changes here; quote, offsets and digest stay as the pass read them. That
        // alone must be enough to make it skip the row.
        EXPECT_TRUE(c.exec("UPDATE highlights SET updated_at = 300 WHERE id = 'lost'").ok());
      });
      return text_;
    }

   private:
    user::Store& store_;
    std::string text_;
  };
  insert_highlight(*store, {"h", V2, "the beginning", anchors::verse_sha256(GEN), 3, 16});
  // The quote is not in the new text, so without the rewrite this row would be flagged stale.
  insert_highlight(*store, {"lost", V2, "nowhere", anchors::verse_sha256(GEN), 0, 7});
  RewritingVerses verses2(*store, "In the very beginning God created");
  auto r = store->reanchor(verses2, false);
  ASSERT_TRUE(r.ok()) << r.error().message();
  // Skipped writes are not counted either, as neither row was moved or flagged.
  EXPECT_EQ(*r, (ReanchorCounts{0, 0}));
  const HighlightRow h = highlight(*store, "h");
  EXPECT_EQ(h.start_offset, 0u);
  EXPECT_EQ(h.end_offset, 2u);
  EXPECT_EQ(h.content_sha256, "new");
  // The row keeps V1, so a later pass will still check it against the current content.
  EXPECT_EQ(h.content_version, CONTENT_V1);
  EXPECT_FALSE(highlight(*store, "lost").stale);
}

TEST_F(Reanchor, FailingUpdateRollsBackThePass) {
  const std::string gen_digest = anchors::verse_sha256(GEN);
  insert_highlight(*store, {"h1", V3, "the", gen_digest, 3, 6});
  insert_highlight(*store, {"h2", V3, "the", gen_digest, 3, 6});
  // The trigger refuses updates to "h2", so the pass fails partway through its writes.
  store->with_conn([](db::Connection& c) {
    ASSERT_TRUE(c.exec("CREATE TRIGGER refuse BEFORE UPDATE ON highlights WHEN old.id = 'h2' "
                       "BEGIN SELECT RAISE(ABORT, 'refused'); END")
                    .ok());
  });
  auto r = store->reanchor_if_content_changed(verses);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().kind(), Error::Kind::Sqlite);
  // "h1" could have been flagged without trouble by itself. It must be unflagged again because the
  // pass is one transaction.
  EXPECT_FALSE(highlight(*store, "h1").stale);
  // The version is recorded along with a completed pass. Had it been stored here, the next call
  // would take the content as seen and leave both rows unchecked.
  EXPECT_EQ(user::kv::get_kv(*store, "content_version_seen"), std::nullopt);
  // The connection is usable afterwards, outside any transaction.
  store->with_conn([](db::Connection& c) {
    EXPECT_FALSE(c.in_transaction());
    EXPECT_TRUE(c.exec("DROP TRIGGER refuse").ok());
  });
  auto again = store->reanchor_if_content_changed(verses);
  ASSERT_TRUE(again.ok());
  // With the trigger gone the same call does the whole job, and both rows are flagged.
  EXPECT_EQ(*again, (ReanchorCounts{0, 2}));
}

TEST(StoreRows, FromRowRefusesWrongTypesAndRanges) {
  TempDir dir;
  TestClock clock;
  auto store = open_store(dir.file("ostrane.sqlite"), clock);
  ASSERT_TRUE(store);
  // Literal SELECTs in the column order of HighlightRow, so from_row meets values that a
  // well-formed table row would not hold.
  const char* cases[] = {
      "SELECT 'id', 3000000000, 'q', 'd', NULL, NULL, 'c', 0, 1, 1, NULL, 'dev', 'cv'",  // verse id past 32 bits
      "SELECT 'id', 1, 'q', 'd', -1, 2, 'c', 0, 1, 1, NULL, 'dev', 'cv'",                // negative offset
      "SELECT 'id', 1, 'q', 'd', 1, 4294967296, 'c', 0, 1, 1, NULL, 'dev', 'cv'",        // offset past 32 bits
      "SELECT 'id', 1, NULL, 'd', NULL, NULL, 'c', 0, 1, 1, NULL, 'dev', 'cv'",          // NULL text
      "SELECT 'id', '1', 'q', 'd', NULL, NULL, 'c', 0, 1, 1, NULL, 'dev', 'cv'",         // text verse id
  };
  store->with_conn([&](db::Connection& c) {
    // The accepted extremes: a negative verse id fits 32 signed bits, 4294967295 is the largest
    // unsigned 32-bit offset, and a stale value other than 0, here 7, reads as true.
    auto good = c.prepare("SELECT 'id', -5, 'q', 'd', 4294967295, 4294967295, 'c', 7, 1, 2, 3, 'dev', 'cv'");
    ASSERT_TRUE(good->step().value());
    auto row = HighlightRow::from_row(*good);
    ASSERT_TRUE(row.ok());
    EXPECT_EQ(row->verse_id, -5);
    EXPECT_EQ(row->start_offset, 4294967295u);
    EXPECT_TRUE(row->stale);
    EXPECT_EQ(row->deleted_at, 3);
    for (const char* sql : cases) {
      auto st = c.prepare(sql);
      ASSERT_TRUE(st->step().value());
      auto bad = HighlightRow::from_row(*st);
      // A bad column refuses the whole row as an Sqlite error instead of being cut to 32 bits or
      // converted from text.
      ASSERT_FALSE(bad.ok()) << sql;
      EXPECT_EQ(bad.error().kind(), Error::Kind::Sqlite);
    }
  });
}

namespace {
// Verse texts whose source failed on one read: that verse reads as none, and the failure is told.
class FailingVerses : public MapVerses {
 public:
  // Reports a failure whatever was read. verse_text has no way to tell a failed read from a
  // missing verse, so the pass has to ask here before it trusts an empty answer.
  std::optional<Error> read_failure() const override { return Error::sqlite("disk I/O error"); }
};
}  // namespace

TEST_F(Reanchor, AFailedTextReadWritesNothingAndIsReturned) {
  FailingVerses failing;
  // This verse reads correctly and its row could be moved. It shows that one failed read stops the
  // good writes too.
  failing.set(V2, "And In the beginning God created");
  // V1 has no text here only because its read failed: it must not be flagged.
  insert_highlight(*store, {"lost-read", V1, "the", anchors::verse_sha256(GEN), 3, 6});
  insert_highlight(*store, {"moved", V2, "the beginning", anchors::verse_sha256(GEN), 3, 16});
  // Copies taken before the pass, to compare the rows field by field afterwards.
  const HighlightRow a = highlight(*store, "lost-read"), b = highlight(*store, "moved");

  auto r = store->reanchor(failing, false);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().message(), "SQLite error: disk I/O error");
  for (const HighlightRow* before : {&a, &b}) {
    const HighlightRow after = highlight(*store, before->id);
    EXPECT_EQ(after.stale, before->stale) << before->id;
    EXPECT_EQ(after.start_offset, before->start_offset) << before->id;
    EXPECT_EQ(after.content_sha256, before->content_sha256) << before->id;
    EXPECT_EQ(after.content_version, before->content_version) << before->id;
  }
}

TEST_F(Reanchor, APassThatFoundNoRowLooksAgainOnceARowIsWritten) {
  const std::string gen_digest = anchors::verse_sha256(GEN);
  insert_highlight(*store, {"own", V3, "the", gen_digest, 3, 6, 0, 100, std::nullopt, CONTENT_V2});
  // The ASSERT leaves the lambda alone, so after a failed pass the test still goes on to its later
  // steps.
  auto pass = [&](ReanchorCounts expected) {
    auto r = store->reanchor(verses, true);
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(*r, expected);
  };
  // Two passes in a row find nothing, since the one row is already marked V2. The steps after this
  // check that such an empty result does not hide a row written later.
  pass({0, 0});
  pass({0, 0});
  // A row of another version written through another connection is checked (and flagged:
  // its verse has no text here).
  {
    // A second store on the same file has its own connection, so the first store takes no part in
    // this write and has to notice it from the database.
    auto other = open_store(dir.file("ostrane.sqlite"), clock, CONTENT_V2);
    ASSERT_TRUE(other);
    insert_highlight(*other, {"elsewhere", V3, "the", gen_digest, 3, 6, 0, 100, std::nullopt, CONTENT_V1});
  }
  pass({0, 1});
  EXPECT_TRUE(highlight(*store, "elsewhere").stale);
  // A flagged row keeps V1 and would be counted again by the next pass, so it is removed to get
  // back to an empty result.
  store->with_conn([](db::Connection& c) { ASSERT_TRUE(c.exec("DELETE FROM highlights WHERE id = 'elsewhere'").ok()); });
  pass({0, 0});
  // And so is one written through this store's own connection.
  insert_highlight(*store, {"merged", V3, "the", gen_digest, 3, 6, 0, 100, std::nullopt, CONTENT_V1});
  // The single count is "merged". "own" is still skipped because of its version, although its
  // verse has no text either.
  pass({0, 1});
  EXPECT_TRUE(highlight(*store, "merged").stale);
  EXPECT_FALSE(highlight(*store, "own").stale);
}
