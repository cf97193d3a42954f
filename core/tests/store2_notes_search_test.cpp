// Note search: folding, first matches, excerpts and the scan over the notes table.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/annotation_records.hpp"
#include "store_fixture.hpp"
#include "text/utf8.hpp"
#include "user/notes_search.hpp"

using namespace ostrane;
using namespace store_test;
namespace notes = ostrane::user::notes;

namespace {

// Length in Unicode scalar values, the unit in which the fold map and the match offsets are
// counted. The result of count_scalars is dereferenced unchecked, so pass only text it can count.
std::uint32_t scalars(const std::string& s) { return static_cast<std::uint32_t>(*text::count_scalars(s)); }

// Rows go in by plain SQL and come back through the store's own search, so a test controls columns
// that a normal save would fill by itself. Members are destroyed in reverse order: the store goes
// before the clock and the directory that holds its file.
class NoteSearch : public ::testing::Test {
 protected:
  void SetUp() override { store = open_store(dir.file("a.sqlite"), clock); }

  // Inserts a row directly, with the id, kind and deletion state chosen by the test. The one
  // created value fills created_at and updated_at, which share ?7, and also deleted_at when the
  // note is deleted.
  void add_note(const std::string& id, VerseId verse, const std::string& text, std::int64_t created,
                const std::string& kind = "text", bool deleted = false) {
    auto r = store->with_conn([&](db::Connection& c) -> Result<void> {
      db::Statement st = TRY(c.prepare(
          "INSERT INTO notes (id, verse_id, quote, content_sha256, body_kind, body_text, body_blob, body_mime, "
          "created_at, updated_at, deleted_at, device_id, content_version) "
          "VALUES (?1, ?2, '', '', ?3, ?4, ?5, ?6, ?7, ?7, ?8, 'dev', 'cv')"));
      TRY(st.bind_text(1, id));
      TRY(st.bind_int(2, verse));
      TRY(st.bind_text(3, kind));
      TRY(st.bind_text(4, text));
      if (kind == "ink") {
        const unsigned char png[] = {1, 2, 3};
        TRY(st.bind_blob(5, png, sizeof png));
        TRY(st.bind_text(6, "image/png"));
      } else {
        TRY(st.bind_null(5));
        TRY(st.bind_null(6));
      }
      TRY(st.bind_int(7, created));
      if (deleted)
        TRY(st.bind_int(8, created));
      else
        TRY(st.bind_null(8));
      return st.run();
    });
    // A fatal assertion in a helper leaves only the helper. The calling test is marked failed but
    // runs on, so later failures in it may merely follow from this one.
    ASSERT_TRUE(r.ok()) << r.error().message();
  }

  // ASSERT macros need a function returning void, hence EXPECT here. A failed search records the
  // failure and returns an empty list, which callers that index the hits catch with a size check
  // first.
  std::vector<model::NoteHit> search(const std::string& q, std::uint32_t limit = 8) {
    auto r = store->search_notes(q, limit);
    EXPECT_TRUE(r.ok()) << (r.ok() ? "" : r.error().message());
    return r ? *r : std::vector<model::NoteHit>{};
  }

  TempDir dir;
  TestClock clock;
  std::unique_ptr<user::Store> store;
};

TEST(NoteFold, FullMappingsPerCodePoint) {
  struct Case {
    std::string in, out;
    // map[i] is the index of the source scalar that folded scalar i came from. In the first case ß
    // is source scalar 4 and folds to two letters, so 4 appears twice and the final e maps to 5.
    std::vector<std::uint32_t> map;
  } cases[] = {
      {"Stra\u00dfe", "strasse", {0, 1, 2, 3, 4, 4, 5}},
      {"\u017f", "s", {0}},                         // long s
      {"\u03c2\u03a3", "\u03c3\u03c3", {0, 1}},     // final sigma, no context rule
      {"\ufb03x", "ffix", {0, 0, 0, 1}},            // ffi ligature
      {"\u0130", "i\u0307", {0, 0}},                // capital I with dot above
      {"\u2014\u00e9", "\u2014\u00e9", {0, 1}},     // unchanged both ways, and é
      {"", "", {}},
  };
  for (const auto& c : cases) {
    notes::Folded f = notes::fold(c.in);
    EXPECT_EQ(f.text, c.out) << c.in;
    EXPECT_EQ(f.map, c.map) << c.in;
    EXPECT_EQ(f.map.size(), scalars(f.text));
  }
}

TEST(NoteFold, FindCoversWholeSourceScalars) {
  struct Case {
    std::string text, needle;
    // A Match is a start and a length, both in scalars of the unfolded text. For "xxßyy" the
    // folded text is "xxssyy" with map 0, 1, 2, 2, 3, 4; "sy" sits at folded 3 and 4, which are
    // source scalars 2 and 3, hence {2, 2}. An empty needle gives no match, not a match at 0.
    std::optional<notes::Match> want;
  } cases[] = {
      {"Stra\u00dfe", "STRASSE", notes::Match{0, 6}},
      {"Stra\u00dfe", "ss", notes::Match{4, 1}},
      {"Stra\u00dfe", "s", notes::Match{0, 1}},
      {"xx\u00dfyy", "sy", notes::Match{2, 2}},  // half of ß plus y still covers the whole ß
      {"abc", "", std::nullopt},
      {"", "a", std::nullopt},
      {"abcabc", "BC", notes::Match{1, 2}},  // first occurrence only
      {"grace", "graces", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(notes::find_fold(c.text, c.needle), c.want) << c.text << " / " << c.needle;
}

TEST(NoteExcerpt, CutsAndEllipses) {
  std::string t300;
  // Plain ASCII, so the byte offsets of substr below are scalar offsets too.
  for (int i = 0; i < 300; ++i) t300 += static_cast<char>('a' + i % 26);
  const std::string E = "\u2026";
  {
    // The excerpt keeps 40 scalars before the match: 41 - 40 starts the cut at 1. The leading
    // ellipsis is a scalar itself, so the match moves to 41 - 1 + 1 = 41.
    auto e = notes::excerpt(t300, 41, 3);
    EXPECT_EQ(e.text, E + t300.substr(1, 160) + E);
    EXPECT_EQ(e.match_start, 41u);
    EXPECT_EQ(e.match_end, 44u);
  }
  {
    // One scalar earlier the cut starts at 0, so there is no leading ellipsis and the offset stays
    // as it was.
    auto e = notes::excerpt(t300, 40, 3);
    EXPECT_EQ(e.text, t300.substr(0, 160) + E);
    EXPECT_EQ(e.match_start, 40u);
  }
  {
    // Exactly 160 scalars still fit whole; an ellipsis appears only where text was dropped.
    const std::string t160 = t300.substr(0, 160);
    auto e = notes::excerpt(t160, 10, 2);
    EXPECT_EQ(e.text, t160);
    EXPECT_EQ(e.match_start, 10u);
    EXPECT_EQ(e.match_end, 12u);
  }
  {
    // A match running past the cut is clamped to the excerpt's end, trailing ellipsis included.
    auto e = notes::excerpt(t300, 41, 250);
    // Unclamped, the end would be 41 + 250 = 291, but the excerpt has only 1 + 160 + 1 = 162
    // scalars.
    EXPECT_EQ(e.match_end, 162u);
    EXPECT_EQ(e.match_end, scalars(e.text));
  }
  {
    // Offsets count scalar values, not bytes.
    std::string accented;
    for (int i = 0; i < 100; ++i) accented += "\u00e9";
    // The cut starts at 50 - 40 = 10, and the remaining 90 scalars fit, so only the front gets an
    // ellipsis. The match starts at 50 - 10 + 1 = 41.
    auto e = notes::excerpt(accented, 50, 1);
    EXPECT_EQ(scalars(e.text), 1u + 100u - 10u);
    EXPECT_EQ(e.match_start, 41u);
  }
}

TEST_F(NoteSearch, TrimmedCaseInsensitiveQuery) {
  add_note("n1", 43003016, "Saved by grace through faith", 10);
  auto hits = search("  GRACE ");
  ASSERT_EQ(hits.size(), 1u);
  EXPECT_EQ(hits[0].note_id, "n1");
  EXPECT_EQ(hits[0].verse_id, 43003016);
  EXPECT_EQ(hits[0].excerpt, "Saved by grace through faith");
  EXPECT_EQ(hits[0].match_start, 9u);
  // Hits carry an exclusive end, unlike notes::Match, which carries a length: 9 + 5 = 14.
  EXPECT_EQ(hits[0].match_end, 14u);
}

TEST_F(NoteSearch, SharpSMatchesDoubleS) {
  add_note("n1", 1001001, "Stra\u00dfe", 10);
  for (const char* q : {"STRASSE", "strasse", "Stra\u00dfe"}) {
    auto hits = search(q);
    ASSERT_EQ(hits.size(), 1u) << q;
    EXPECT_EQ(hits[0].match_start, 0u);
    // The end counts scalars of the note, not of the query: "STRASSE" has seven letters but covers
    // the six of "Straße".
    EXPECT_EQ(hits[0].match_end, 6u);
  }
  auto hits = search("ss");
  ASSERT_EQ(hits.size(), 1u);
  EXPECT_EQ(hits[0].match_start, 4u);
  EXPECT_EQ(hits[0].match_end, 5u);
}

TEST_F(NoteSearch, LimitKeepsNoteOrder) {
  // Inserted out of order; the answer follows verse_id, created_at, id.
  for (int i = 19; i >= 0; --i) {
    const VerseId verse = 1001001 + (i / 4);
    // Four notes share each verse, and a higher i within a verse gets an earlier time. In the
    // first verse n103 has 997 and n100 has 1000, so time order runs against id order there.
    add_note("n" + std::to_string(100 + i), verse, "faith " + std::to_string(i), 1000 - (i % 4));
  }
  auto hits = search("FAITH");
  ASSERT_EQ(hits.size(), 8u);
  std::vector<std::string> want;
  // The first two verses fill the limit of 8: n103 down to n100, then n107 down to n104.
  for (int v = 0; v < 2; ++v)
    for (int k = 3; k >= 0; --k) want.push_back("n" + std::to_string(100 + v * 4 + k));
  for (std::size_t i = 0; i < 8; ++i) EXPECT_EQ(hits[i].note_id, want[i]) << i;
  EXPECT_EQ(search("faith", 3).size(), 3u);
}

TEST_F(NoteSearch, OnlyLiveTextNotes) {
  add_note("empty", 1001001, "", 10);
  add_note("ink", 1001002, "", 10, "ink");
  add_note("gone", 1001003, "grace deleted", 10, "text", true);
  add_note("live", 1001004, "grace and grace", 10);
  auto hits = search("grace");
  // A note gives one hit however often the word occurs in it, placed at the first occurrence.
  ASSERT_EQ(hits.size(), 1u);
  EXPECT_EQ(hits[0].note_id, "live");
  EXPECT_EQ(hits[0].match_start, 0u);
}

TEST_F(NoteSearch, EmptyQueriesAndZeroLimitAnswerNothing) {
  add_note("n1", 1001001, "anything at all", 10);
  EXPECT_TRUE(search("").empty());
  // Trimming covers Unicode spaces such as U+3000, so this query becomes empty and must not match
  // every note.
  EXPECT_TRUE(search(" \t\u3000").empty());
  EXPECT_TRUE(search("any", 0).empty());
  EXPECT_EQ(search("\u3000any\u00a0").size(), 1u);
}

TEST_F(NoteSearch, FailedReadIsAnError) {
  ASSERT_TRUE(store->with_conn([](db::Connection& c) { return c.exec("DROP TABLE notes"); }).ok());
  // Calls the store directly because the search helper expects success. A failed read must stay
  // distinguishable from a search without hits.
  auto r = store->search_notes("x", 8);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().kind(), Error::Kind::Sqlite);
}

}  // namespace
