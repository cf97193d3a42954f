// Highlights: planning over verses, snapping, restore, clear and list, change tracking.
#include <gtest/gtest.h>

#include "store_fixture.hpp"
#include "user/anchors.hpp"
#include "user/highlights.hpp"

using namespace ostrane;
using namespace store_test;
using model::Highlight;
using model::SetHighlightArgs;
using user::annotation::Problem;

namespace {

const VerseId J16 = 43003016, J17 = 43003017, J18 = 43003018;
const std::string T16 = "For God so loved the world, that he gave his one and only Son";  // 61 characters
const std::string T17 = "For God did not send his Son into the world to condemn the world";
const std::string T18 = "Whoever believes in him is not condemned";

// Without offsets the selection runs from the start of the first verse to the end of the last. An
// id asks to restore that highlight instead of making a new one.
SetHighlightArgs args(VerseId start, VerseId end, std::optional<std::uint32_t> so = std::nullopt,
                      std::optional<std::uint32_t> eo = std::nullopt, std::string color = "amber",
                      std::optional<std::string> id = std::nullopt) {
  SetHighlightArgs a;
  a.id = std::move(id);
  a.start_verse_id = start;
  a.end_verse_id = end;
  a.start_offset = so;
  a.end_offset = eo;
  a.color = std::move(color);
  return a;
}

// An error without a problem becomes readable text, so a comparison fails with the real message
// instead of reading through a null pointer.
std::string problem_of(const Error& e) { return e.problem() ? e.problem()->message() : "not a problem: " + e.message(); }

// The store is declared last and so destroyed first, before the verses, the clock and the folder
// that holds its file.
class Highlights : public ::testing::Test {
 protected:
  void SetUp() override {
    store = open_store(dir.file("ostrane.sqlite"), clock);
    ASSERT_TRUE(store);
    verses.set(J16, T16);
    verses.set(J17, T17);
    verses.set(J18, T18);
  }
  std::vector<Highlight> set(const SetHighlightArgs& a) {
    auto r = store->set_highlight(a, verses);
    EXPECT_TRUE(r.ok()) << (r.ok() ? "" : r.error().message());
    // A failed write is recorded as a test failure and yields an empty list.
    return r.ok() ? *r : std::vector<Highlight>{};
  }
  Error refused(const SetHighlightArgs& a) {
    auto r = store->set_highlight(a, verses);
    EXPECT_FALSE(r.ok());
    return r.ok() ? Error::invalid("accepted") : r.error();
  }
  // The text is appended as it stands, so it must be a whole WHERE clause. An empty one counts
  // cleared rows too, since clearing keeps the row.
  std::int64_t count_rows(const char* where) {
    return store->with_conn([&](db::Connection& c) {
      auto st = c.prepare(std::string("SELECT count(*) FROM highlights ") + where);
      EXPECT_TRUE(st->step().value());
      return st->column_int(0).value();
    });
  }
  TempDir dir;
  TestClock clock;
  MapVerses verses;
  std::unique_ptr<user::Store> store;
};

}  // namespace

TEST_F(Highlights, WholeVerseAndSnappedSelections) {
  auto whole = set(args(J16, J16));
  ASSERT_EQ(whole.size(), 1u);
  EXPECT_EQ(whole[0].anchor.verse_id, J16);
  EXPECT_EQ(whole[0].anchor.quote, T16);
  EXPECT_EQ(whole[0].anchor.content_sha256, user::anchors::verse_sha256(T16));
  EXPECT_EQ(whole[0].anchor.span, std::nullopt);
  EXPECT_EQ(whole[0].color, "amber");
  EXPECT_EQ(whole[0].updated_at, 1000);
  EXPECT_FALSE(whole[0].deleted);
  EXPECT_EQ(whole[0].id.size(), 36u);

  // "God so loved" from inside "God" to inside "loved": widened to the whole words.
  auto mid = set(args(J17, J17, 5, 10));
  ASSERT_EQ(mid.size(), 1u);
  // In this verse "God" fills offsets 4 to 6 and "did" 8 to 10. The start 5 moves back to 4 and
  // the end 10 forward to 11, where the end is exclusive.
  EXPECT_EQ(mid[0].anchor.span, (Span{4, 11}));
  EXPECT_EQ(mid[0].anchor.quote, "God did");

  // A selection that, snapped, covers every word is the whole verse.
  auto all = set(args(J18, J18, 1, 39));
  ASSERT_EQ(all.size(), 1u);
  // The text has 40 characters, so 1 to 39 widens to 0 to 40. That is stored as no span, giving a
  // whole verse one form only.
  EXPECT_EQ(all[0].anchor.span, std::nullopt);
  EXPECT_EQ(all[0].anchor.quote, T18);
  // Each of the three successful calls counts once.
  EXPECT_EQ(store->change_count.load(), 3u);
}

TEST_F(Highlights, SeveralVerses) {
  // Start offset 9 (inside "so") in the first verse, end offset 5 in the last, the middle one whole.
  auto three = set(args(J16, J18, 9, 5));
  ASSERT_EQ(three.size(), 3u);
  // Offset 9 is the "o" of "so", which starts at 8. The start offset applies to the first verse
  // only, so the span runs to that verse's end at 61.
  EXPECT_EQ(three[0].anchor.span, (Span{8, 61}));
  EXPECT_EQ(three[0].anchor.quote, "so loved the world, that he gave his one and only Son");
  EXPECT_EQ(three[1].anchor.span, std::nullopt);
  EXPECT_EQ(three[1].anchor.quote, T17);
  // The end offset applies to the last verse only: 5 lies inside "Whoever" and widens to 7.
  EXPECT_EQ(three[2].anchor.span, (Span{0, 7}));
  EXPECT_EQ(three[2].anchor.quote, "Whoever");
  // Three rows were written, but the count goes up once per call.
  EXPECT_EQ(store->change_count.load(), 1u);

  // Setting again over verses that already have highlights rewrites them in place.
  clock.set(5000);
  auto again = set(args(J17, J18, std::nullopt, std::nullopt, "sky"));
  ASSERT_EQ(again.size(), 2u);
  EXPECT_EQ(again[0].id, three[1].id);
  EXPECT_EQ(again[1].id, three[2].id);
  // The new selection replaces the old span of 0 to 7; the two are not merged.
  EXPECT_EQ(again[1].anchor.span, std::nullopt);
  // Verses 17 and 18 reuse their rows and verse 16 was not touched, so there are still three live
  // highlights.
  EXPECT_EQ(count_rows("WHERE deleted_at IS NULL"), 3);

  // A start offset at the first verse's end leaves that verse out.
  auto skipped = set(args(J16, J17, 61));
  // 61 is the length of the first verse's text, so it is a valid offset with nothing after it. One
  // more, 62, is refused as past the end.
  ASSERT_EQ(skipped.size(), 1u);
  EXPECT_EQ(skipped[0].anchor.verse_id, J17);
}

TEST_F(Highlights, OmittedVersesAreLeftOutAndMissingVersesRefused) {
  const VerseId M20 = 40017020, M21 = 40017021, M22 = 40017022;
  verses.set(M20, "He answered, Because of your little faith");
  // An empty text marks a verse that the edition leaves out. A range passes over it without an
  // error, unlike a missing verse or one holding only spaces.
  verses.set(M21, "");
  verses.set(M22, "When they gathered in Galilee");
  auto two = set(args(M20, M22));
  ASSERT_EQ(two.size(), 2u);
  EXPECT_EQ(two[0].anchor.verse_id, M20);
  EXPECT_EQ(two[1].anchor.verse_id, M22);

  // With the empty verse passed over, nothing is left in the range, so the request is refused
  // instead of returning an empty list.
  EXPECT_EQ(problem_of(refused(args(M21, M21))), Problem::no_verses_with_text(M21, M21).message());
  verses.erase(J17);
  // One missing verse in the middle refuses the whole range, and the problem names that verse and
  // not the range.
  EXPECT_EQ(problem_of(refused(args(J16, J18))), Problem::verse_not_in_database(J17).message());
  verses.set(J17, " \t ");
  EXPECT_EQ(problem_of(refused(args(J16, J18))), Problem::verse_without_text(J17).message());
  // Only the first call succeeded; the three refusals leave the count alone.
  EXPECT_EQ(store->change_count.load(), 1u);
}

TEST_F(Highlights, RefusedRequests) {
  struct Case {
    SetHighlightArgs a;
    std::string message;
  };
  // Several cases sit on a limit. Chapter 3 of John ends at verse 36, so 37 is outside the canon.
  // Offsets 3 to 4 cover only the space after "For". Offsets 41 and 62 are one past texts of 40
  // and 61 characters. A request with an id may cover one verse only.
  const Case cases[] = {
      {args(J16, J16, std::nullopt, std::nullopt, "Red"),
       "invalid annotation: `Red` is not a colour key. `Highlight.color` is a key such as `yellow`, never a literal "
       "\xE2\x80\x94 a literal would need a migration when the ramp lands (L6)."},
      {args(J18, J16), "invalid annotation: 43003016 comes before 43003018 \xE2\x80\x94 a range runs forwards"},
      {args(43003037, 43003037), "invalid annotation: " + Problem::range_not_in_canon(43003037, 43003037).message()},
      {args(J16, 44001001), "invalid annotation: " + Problem::range_spans_books(J16, 44001001).message()},
      {args(J16, J16, 3, 4), "invalid annotation: " + Problem::marks_no_words(J16, J16).message()},
      {args(J16, J18, std::nullopt, 41), "invalid annotation: " + Problem::offset_past_end(J18, 41, 40).message()},
      {args(J16, J16, 62), "invalid annotation: " + Problem::offset_past_end(J16, 62, 61).message()},
      {args(J16, J16, 9, 4), "invalid annotation: " + Problem::offsets_backwards(J16, 9, 4).message()},
      {args(J16, J17, std::nullopt, std::nullopt, "amber", "some-id"),
       "invalid annotation: " + Problem::restore_spans_verses("some-id", J16, J17).message()},
      {args(J16, J16, std::nullopt, std::nullopt, "amber", "never-made"),
       "invalid annotation: " + Problem::no_such_highlight("never-made").message()},
  };
  // Compares the complete message, so the wording and the shared prefix are fixed by the test as
  // well as the kind of problem.
  for (const Case& c : cases) EXPECT_EQ(refused(c.a).message(), c.message);
  // Spaces alone in each verse of a range: the ids of the whole selection are given.
  verses.set(J17, "  ab");
  // Offset 61 leaves nothing of verse 16, and the end 2 covers just the two spaces before "ab".
  // Passing over a verse is allowed only while another verse in the range still has marked words.
  EXPECT_EQ(*refused(args(J16, J17, 61, 2)).problem(), Problem::marks_no_words(J16, J17));
  // Each refusal comes before any row is written, and the change count stays at zero.
  EXPECT_EQ(count_rows(""), 0);
  EXPECT_EQ(store->change_count.load(), 0u);
}

TEST_F(Highlights, RewriteStampsAndRestore) {
  clock.set(5000);
  const Highlight first = set(args(J16, J16))[0];
  // The clock reads earlier than the stored stamp: the rewrite is still later.
  clock.set(3000);
  const Highlight again = set(args(J16, J16, std::nullopt, std::nullopt, "rose"))[0];
  EXPECT_EQ(again.id, first.id);
  // The stored stamp is 5000 and the clock says 3000, so the rewrite takes 5000 + 1. A stamp must
  // grow with each rewrite, even when the clock has gone back.
  EXPECT_EQ(again.updated_at, 5001);
  EXPECT_EQ(again.color, "rose");
  clock.set(9000);
  // Here the clock at 9000 is ahead of the stored 5001, so its own value is used.
  EXPECT_EQ(set(args(J16, J16))[0].updated_at, 9000);

  // Clear, then restore by id: the same row comes back live.
  clock.set(10'000);
  auto cleared = store->clear_highlight(J16, J16);
  ASSERT_TRUE(cleared.ok());
  EXPECT_EQ(*cleared, 1u);
  EXPECT_TRUE(store->list_highlights(J16, J16)->empty());
  clock.set(11'000);
  const Highlight back = set(args(J16, J16, std::nullopt, std::nullopt, "amber", first.id))[0];
  EXPECT_EQ(back.id, first.id);
  EXPECT_FALSE(back.deleted);
  EXPECT_EQ(back.updated_at, 11'000);
  // Reads the row itself to check created_at and deleted_at.
  store->with_conn([&](db::Connection& c) {
    auto st = c.prepare("SELECT created_at, deleted_at FROM highlights WHERE id = ?1");
    ASSERT_TRUE(st->bind_text(1, first.id).ok());
    ASSERT_TRUE(st->step().value());
    // Rewrites and the restore keep the creation time of the first insert, 5000; only updated_at
    // moves.
    EXPECT_EQ(st->column_int(0).value(), 5000);
    EXPECT_EQ(st->column_opt_int(1).value(), std::nullopt);
  });

  // Cleared, then highlighted anew: the old id cannot be put back over the new highlight.
  ASSERT_TRUE(store->clear_highlight(J16, J16).ok());
  const Highlight fresh = set(args(J16, J16))[0];
  // Without an id, a cleared row is not brought back: the verse gets a new row with a new id. Only
  // a request that names the old id restores it.
  EXPECT_NE(fresh.id, first.id);
  // Restoring here would give verse 16 two live highlights, so the request is refused.
  EXPECT_EQ(*refused(args(J16, J16, std::nullopt, std::nullopt, "amber", first.id)).problem(),
            Problem::highlighted_again(J16));
  // Restoring with another verse names the stored verse first.
  EXPECT_EQ(*refused(args(J17, J17, std::nullopt, std::nullopt, "amber", first.id)).problem(),
            Problem::restore_wrong_verse(first.id, J16, J17));
  // The refused restores changed nothing: the new highlight is live and the first row stays
  // cleared.
  EXPECT_EQ(count_rows("WHERE deleted_at IS NULL AND verse_id = 43003016"), 1);
}

TEST_F(Highlights, FailingLiveLookupFailsARestore) {
  const Highlight h = set(args(J16, J16))[0];
  ASSERT_TRUE(store->clear_highlight(J16, J16).ok());
  // A live row on the verse that the lookup cannot read (a text in an integer column).
  store->with_conn([](db::Connection& c) {
    // The text 'soon' goes into created_at, so the row is live by its deleted_at but cannot be
    // read as a highlight.
    ASSERT_TRUE(c.exec("INSERT INTO highlights (id, verse_id, quote, content_sha256, color, created_at, updated_at, "
                       "device_id, content_version) VALUES ('odd', 43003016, 'q', 'd', 'sky', 'soon', 5, 'x', 'y')")
                    .ok());
  });
  // Taken after the set and the clear, which both count, so that only the failing restore is
  // measured.
  const std::uint64_t before = store->change_count.load();
  auto r = store->set_highlight(args(J16, J16, std::nullopt, std::nullopt, "amber", h.id), verses);
  ASSERT_FALSE(r.ok());
  // The failed lookup must surface as an error. Treating it as "no live highlight" would let the
  // restore add a second live row to the verse.
  EXPECT_EQ(r.error().kind(), Error::Kind::Sqlite);
  // The one live row is 'odd'; the highlight to be restored is still cleared.
  EXPECT_EQ(count_rows("WHERE deleted_at IS NULL"), 1);
  EXPECT_EQ(store->change_count.load(), before);
}

TEST_F(Highlights, AFailingVerseRollsBackTheWholeRange) {
  store->with_conn([](db::Connection& c) {
    // The trigger refuses only verse 18, the last of the three, so the range fails on one verse
    // while the others could be stored.
    ASSERT_TRUE(c.exec("CREATE TRIGGER refuse BEFORE INSERT ON highlights WHEN new.verse_id = 43003018 "
                       "BEGIN SELECT RAISE(ABORT, 'refused'); END")
                    .ok());
  });
  auto r = store->set_highlight(args(J16, J18), verses);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().kind(), Error::Kind::Sqlite);
  // No row of verses 16 and 17 remains either: the range is stored as a whole or not at all.
  EXPECT_EQ(count_rows(""), 0);
  EXPECT_EQ(store->change_count.load(), 0u);
  // A rolled back write leaves no pending change, so the stamp keeps its initial 0.
  EXPECT_EQ(store->pending_change_at.load(), 0);
  store->with_conn([](db::Connection& c) {
    // An open transaction left behind would make later writes on this connection fail; the full
    // range succeeds below once the trigger is gone.
    EXPECT_FALSE(c.in_transaction());
    EXPECT_TRUE(c.exec("DROP TRIGGER refuse").ok());
  });
  EXPECT_EQ(set(args(J16, J18)).size(), 3u);
}

TEST_F(Highlights, ClearAndListRanges) {
  verses.set(42024053, "and they were continually in the temple, blessing God");
  verses.set(43001001, "In the beginning was the Word");
  set(args(42024053, 42024053));
  set(args(43001001, 43001001));
  set(args(J16, J16));
  set(args(J18, J18));

  // Luke 24:53 and John 1:1 are neighbours in different books. Listing and clearing accept such a
  // range, whereas setting a highlight refuses it.
  auto across = store->list_highlights(42024053, 43001001);
  ASSERT_TRUE(across.ok());
  ASSERT_EQ(across->size(), 2u);
  EXPECT_EQ((*across)[0].anchor.verse_id, 42024053);
  EXPECT_EQ((*across)[1].anchor.verse_id, 43001001);
  auto all = store->list_all_highlights();
  ASSERT_TRUE(all.ok());
  EXPECT_EQ(all->size(), 4u);

  EXPECT_EQ(*store->list_highlights(43003018, 43003016).error().problem(), Problem::range_backwards(43003018, 43003016));
  // Verse 0 is no verse of the canon, so a range cannot start at a chapter's own anchor id.
  EXPECT_EQ(*store->clear_highlight(43003000, 43003016).error().problem(), Problem::range_not_in_canon(43003000, 43003016));

  clock.set(7000);
  const std::uint64_t before = store->change_count.load();
  auto cleared = store->clear_highlight(42024053, 43001001);
  ASSERT_TRUE(cleared.ok());
  EXPECT_EQ(*cleared, 2u);
  // Two highlights were cleared in one call, which counts as one change.
  EXPECT_EQ(store->change_count.load(), before + 1);
  // A range without highlights clears nothing and still counts as a change.
  clock.set(8000);
  auto none = store->clear_highlight(J17, J17);
  ASSERT_TRUE(none.ok());
  EXPECT_EQ(*none, 0u);
  EXPECT_EQ(store->change_count.load(), before + 2);
  // The pending stamp takes the clock's time at the call, even though no row changed.
  EXPECT_EQ(store->pending_change_at.load(), 8000);

  store->with_conn([](db::Connection& c) {
    // Clearing keeps the row and stamps deleted_at and updated_at with the same time, which is why
    // it can be restored later.
    auto st = c.prepare("SELECT deleted_at, updated_at FROM highlights WHERE verse_id = 43001001");
    ASSERT_TRUE(st->step().value());
    EXPECT_EQ(st->column_opt_int(0).value(), 7000);
    EXPECT_EQ(st->column_int(1).value(), 7000);
  });
  auto left = store->list_all_highlights();
  ASSERT_EQ(left->size(), 2u);
  EXPECT_EQ((*left)[0].anchor.verse_id, J16);
}

TEST(HighlightPlans, VerseSpanWalksChapters) {
  auto span = user::highlights::verse_span(43003035, 43004002);
  ASSERT_TRUE(span.ok());
  // Both ends are included, and the walk goes from verse 36, the last of chapter 3, to the first
  // of chapter 4.
  EXPECT_EQ(*span, (std::vector<VerseId>{43003035, 43003036, 43004001, 43004002}));
  EXPECT_EQ(*user::highlights::verse_span(43003016, 44001001).error().problem(),
            Problem::range_spans_books(43003016, 44001001));
}
