/*
 * Checks two steps of syncing: normalise, which repairs or drops the records of a sync file in
 * place and reports why, and merge, which joins such files with the local snapshot. Small helpers
 * build records with fixed filler fields, so a test spells out just the times, devices and texts
 * it is about. The merge tests fill a Snapshot and a SyncFile, turn the file into a snapshot with
 * Snapshot::from_file, and pass both along with a current time. They then look at the merged
 * lists, the lost notes and the clock warnings. Fingerprints are pinned separately, because they
 * settle the last tie between two versions.
 */
#include <gtest/gtest.h>

#include <limits>

#include "sync/merge.hpp"
#include "sync/validate.hpp"

using namespace ostrane;
using namespace ostrane::sync;

namespace {

// The first field stays 1 in these records and is the "1" seen in the expected fingerprints below.
// Deletion time and device default to none and "a", so two records built with the same update time
// tie unless a test says otherwise.
Common at(std::int64_t updated, std::optional<std::int64_t> deleted = std::nullopt, std::string device = "a") {
  return Common{1, updated, deleted, std::move(device), "cv"};
}

// The quote is "q" and the content digest "s" throughout. The quote is part of the fingerprint and
// the digest is not.
SyncHighlight hl(std::string id, VerseId v, std::string color, Common c, std::optional<refs::Span> span = std::nullopt) {
  return SyncHighlight{std::move(id), {v, "q", "s", span}, std::move(color), std::move(c)};
}

// Notes built here have a text body and no span; a test that needs a span or an ink body sets it
// on the result.
SyncNote note(std::string id, VerseId v, std::string text, Common c, std::string scope = "verse") {
  return SyncNote{std::move(id), {v, "q", "s", std::nullopt}, {model::NoteBody::Text{std::move(text)}}, std::move(c),
                  std::move(scope)};
}

// Flattens each report to "id: reason", so one comparison covers the texts, their number and their
// order.
std::vector<std::string> reasons(const std::vector<model::DroppedRecord>& d) {
  std::vector<std::string> out;
  for (const auto& r : d) out.push_back(r.id + ": " + r.reason);
  return out;
}

// Expected when the deletion time is greater than the update time: at(5, 9) gets this report and
// ends up deleted at 5, while at(5, 5) gets none.
constexpr const char* kLate = "its deletion is dated after its last edit; the deletion is kept and dated to the edit";
constexpr const char* kSpan =
    "the highlight's span marks no words (its offsets are empty or run backwards); the highlight is kept on the "
    "whole verse";

// The fingerprint of a list of parts (a braced list alone would also fit the record overloads).
std::string fp(const std::vector<std::string>& parts) { return merge::fingerprint(parts); }

}  // namespace

// Reports are grouped by kind, and within a kind dropped records come before repairs to the
// records that stay. So h-neg, last in the input, is reported ahead of h-late-empty. A note's span
// is the exception: it is reported in input order among the dropped notes, and the late deletion
// of the same note follows after them.
TEST(Normalise, ReasonsComeInTheirDocumentedOrder) {
  SyncFile f;
  // The colour cases cover an uppercase letter, an empty key and 33 letters, which fail on length
  // alone; "ink-2" shows that a well-formed key need not be a familiar colour name. h-late-empty
  // has two faults at once, a deletion at 9 after an edit at 5 and the empty span {5, 5}, and so
  // yields two reports while staying in the file.
  f.highlights = {
      hl("h-john-3-37", 43003037, "amber", at(5)),
      hl("h-ok", 43003036, "amber", at(5)),
      hl("h-Amber", 1001001, "Amber", at(5)),
      hl("h-empty", 1001001, "", at(5)),
      hl("h-long", 1001001, std::string(33, 'a'), at(5)),
      hl("h-custom", 1001001, "ink-2", at(5)),
      hl("h-late-empty", 1001001, "sky", at(5, 9), refs::Span{5, 5}),
      hl("h-span-ok", 1001001, "sky", at(5), refs::Span{5, 9}),
      hl("h-neg", -43003016, "sky", at(5)),
  };
  // A chapter note needs an id whose last three digits are zero, and a book note one whose last
  // six are. Hence 43003016 is refused as a chapter although it is a good verse, and 43001000 is
  // refused as a book. Scope names are matched exactly, so "Verse" is as unknown as "passage".
  f.notes = {
      note("n-ch22", 43022000, "t", at(5), "chapter"),
      note("n-ch-verse", 43003016, "t", at(5), "chapter"),
      note("n-book67", 67000000, "t", at(5), "book"),
      note("n-book-ch", 43001000, "t", at(5), "book"),
      note("n-Verse", 1001001, "t", at(5), "Verse"),
      note("n-passage", 1001001, "t", at(5), "passage"),
      note("n-chapter-span", 43003000, "t", at(5, 7), "chapter"),
      note("n-verse-bad", 1001032, "t", at(5)),
  };
  // Index 6 is n-chapter-span, so adding a note ahead of it in the list means changing this number
  // too.
  f.notes[6].anchor.span = refs::Span{1, 3};
  f.bookmarks = {SyncBookmark{"b-bad", 40017028, "", at(5)}, SyncBookmark{"b-late", 40017021, "", at(5, 6)}};
  // A deletion at the very time of the last edit is not late, so g-equal must not appear among the
  // reports.
  f.bookmark_groups = {SyncBookmarkGroup{"g-late", "G", at(5, 6)}, SyncBookmarkGroup{"g-equal", "G", at(5, 5)}};
  f.group_items = {SyncGroupItem{"i-late", "g", "b", "m", at(5, 8)}};

  // normalise changes f itself, and the size and field checks further down read that changed file.
  // A report does not by itself mean that the record is gone.
  const auto dropped = normalise(f);
  const std::vector<std::string> expected = {
      "h-john-3-37: the canon has no such verse",
      "h-Amber: its colour `Amber` is not a colour key (lowercase letters, digits and hyphens); the highlight is dropped",
      "h-empty: its colour `` is not a colour key (lowercase letters, digits and hyphens); the highlight is dropped",
      "h-long: its colour `" + std::string(33, 'a') +
          "` is not a colour key (lowercase letters, digits and hyphens); the highlight is dropped",
      "h-neg: the canon has no such verse",
      std::string("h-late-empty: ") + kLate,
      std::string("h-late-empty: ") + kSpan,
      "n-ch22: the canon has no such chapter",
      "n-ch-verse: the canon has no such chapter",
      "n-book67: the canon has no such book",
      "n-book-ch: the canon has no such book",
      "n-Verse: this build has no `Verse` note scope \u2014 this note needs a newer version of Ostrane",
      "n-passage: this build has no `passage` note scope \u2014 this note needs a newer version of Ostrane",
      "n-chapter-span: this build's notes are anchored to whole verses (`upsertNote` carries no span); the note is "
      "kept on the whole verse",
      "n-verse-bad: the canon has no such verse",
      std::string("n-chapter-span: ") + kLate,
      "b-bad: the canon has no such verse",
      std::string("b-late: ") + kLate,
      std::string("g-late: ") + kLate,
      std::string("i-late: ") + kLate,
  };
  EXPECT_EQ(reasons(dropped), expected);

  // Five of the nine highlights are dropped, and the other four keep their relative order.
  ASSERT_EQ(f.highlights.size(), 4u);
  EXPECT_EQ(f.highlights[0].id, "h-ok");
  EXPECT_EQ(f.highlights[1].id, "h-custom");
  // The deletion time comes down from 9 to the edit time 5; the record remains a tombstone.
  EXPECT_EQ(f.highlights[2].common.deleted_at, 5);
  EXPECT_FALSE(f.highlights[2].anchor.span.has_value());
  EXPECT_EQ(f.highlights[3].anchor.span, (refs::Span{5, 9}));
  // Only n-chapter-span is left. Taking away its span also empties the quote and digest, which
  // started as "q" and "s".
  ASSERT_EQ(f.notes.size(), 1u);
  EXPECT_FALSE(f.notes[0].anchor.span.has_value());
  EXPECT_EQ(f.notes[0].anchor.quote, "");
  EXPECT_EQ(f.notes[0].anchor.content_sha256, "");
  EXPECT_EQ(f.bookmarks.size(), 1u);  // the omitted verse is still a verse of the canon
  EXPECT_EQ(f.group_items[0].common.deleted_at, 5);

  // Verse ids: for records with one, null for groups and items.
  EXPECT_EQ(dropped.front().verse_id, 43003037);
  // The last report is for i-late, a group item, which has no verse to name.
  EXPECT_EQ(dropped.back().verse_id, std::nullopt);
}

// Two versions of one id are compared by update time first, then a tombstone beats a live record,
// then the greater device string wins, and last the greater fingerprint. The table covers the
// first three steps, and the pair after the loop covers the fourth.
TEST(Merge, LastWriterWinsWithTieBreaksAndLosses) {
  struct Case {
    const char* name;
    SyncNote local, incoming;
    const char* winner_text;
    bool winner_is_incoming;
    std::size_t losses;
  };
  // A loss is expected when a live note beats a differing live note. When a tombstone wins nothing
  // is counted, even where the texts differ, as in the two tombstone ties with "x" and "y".
  const Case cases[] = {
      {"newer file wins, local is a loss", note("n", 1001001, "old", at(1000)), note("n", 1001001, "new", at(2000)),
       "new", true, 1},
      {"newer tombstone wins without a loss", note("n", 1001001, "old", at(1000)),
       note("n", 1001001, "old", at(2000, 2000)), "old", true, 0},
      {"tombstone wins a tie (file side)", note("n", 1001001, "x", at(1000)), note("n", 1001001, "y", at(1000, 1000)),
       "y", true, 0},
      {"tombstone wins a tie (local side)", note("n", 1001001, "x", at(1000, 1000)), note("n", 1001001, "y", at(1000)),
       "x", false, 0},
      {"greater device wins", note("n", 1001001, "x", at(1000, std::nullopt, "b")),
       note("n", 1001001, "y", at(1000, std::nullopt, "a")), "x", false, 1},
      {"prefix device is smaller", note("n", 1001001, "x", at(1000, std::nullopt, "a")),
       note("n", 1001001, "y", at(1000, std::nullopt, "ab")), "y", true, 1},
      // Only the content version differs, and it takes no part: the local version stays.
      {"equal versions: nothing happens", note("n", 1001001, "x", at(1000)),
       note("n", 1001001, "x", Common{1, 1000, std::nullopt, "a", "other"}), "x", false, 0},
  };
  for (const auto& c : cases) {
    Snapshot local;
    local.notes = {c.local};
    SyncFile file;
    // Export time and current time are both 0, so clock difference plays no part in these cases.
    file.exported_at = 0;
    file.notes = {c.incoming};
    const auto out = merge::merge(local, {{file, Snapshot::from_file(file)}}, 0);
    ASSERT_EQ(out.merged.notes.size(), 1u) << c.name;
    EXPECT_EQ(std::get<model::NoteBody::Text>(out.merged.notes[0].body.variant).text, c.winner_text) << c.name;
    // Comparing the whole record matters where both sides have the same text. In the last case the
    // incoming note differs only in its content version "other", so being unequal to it proves
    // that the local one stayed.
    EXPECT_EQ(out.merged.notes[0] == c.incoming, c.winner_is_incoming) << c.name;
    EXPECT_EQ(out.note_losses.size(), c.losses) << c.name;
  }

  // Same time, same device, different content: the greater fingerprint wins, the other is lost.
  const SyncNote x = note("n", 1001001, "x", at(1000)), y = note("n", 1001001, "y", at(1000));
  // The order of two digests cannot be told from the texts "x" and "y", so the test asks for it
  // and derives both the winner and the loser from the answer.
  const bool y_greater = merge::fingerprint(y) > merge::fingerprint(x);
  Snapshot local;
  local.notes = {x};
  SyncFile file;
  file.notes = {y};
  const auto out = merge::merge(local, {{file, Snapshot::from_file(file)}}, 0);
  EXPECT_EQ(out.merged.notes[0], y_greater ? y : x);
  ASSERT_EQ(out.note_losses.size(), 1u);
  // The loss holds the version that was beaten, whichever side it came from.
  EXPECT_EQ(out.note_losses[0].record, y_greater ? x : y);
}

// Local ids arrive as c, a and file ids as b, a, yet the result reads a, b, c. The shared "a"
// turns "rose" because the file's edit at 5 is later than the local one at 1.
TEST(Merge, ListsComeOutInIdOrderAndOneSidedRecordsSurvive) {
  Snapshot local;
  local.highlights = {hl("c", 1001001, "amber", at(1)), hl("a", 1001002, "amber", at(1))};
  local.bookmarks = {SyncBookmark{"b2", 1001001, "", at(3)}};
  SyncFile file;
  file.highlights = {hl("b", 1001003, "sky", at(1)), hl("a", 1001002, "rose", at(5))};
  file.group_items = {SyncGroupItem{"i", "g", "b2", "m", at(1)}};
  const auto out = merge::merge(local, {{file, Snapshot::from_file(file)}}, 0);
  ASSERT_EQ(out.merged.highlights.size(), 3u);
  EXPECT_EQ(out.merged.highlights[0].id, "a");
  EXPECT_EQ(out.merged.highlights[0].color, "rose");
  EXPECT_EQ(out.merged.highlights[1].id, "b");
  EXPECT_EQ(out.merged.highlights[2].id, "c");
  // The bookmark exists only locally and the group item only in the file; being absent on the
  // other side is not taken as a deletion.
  EXPECT_EQ(out.merged.bookmarks.size(), 1u);
  EXPECT_EQ(out.merged.group_items.size(), 1u);
  EXPECT_TRUE(out.note_losses.empty());  // losses of other kinds are not reported

  // With no files to merge, the result must equal the local snapshot as it was given, with its
  // highlights still listed as c, a.
  const auto none = merge::merge(local, {}, 0);
  EXPECT_EQ(none.merged, local);
}

// A warning carries the number of file records that lost to a strictly later update time. Here
// that is 1: "h" loses with 50 against 100, "b" ties at 100 and loses on device "0" against "a",
// and "g" has no rival.
TEST(Merge, ClockSkewAndRecordsLostToNewer) {
  Snapshot local;
  local.highlights = {hl("h", 1001001, "amber", at(100))};
  local.bookmarks = {SyncBookmark{"b", 1001001, "", at(100)}};
  SyncFile file;
  file.device = {"peer", "Peer (linux)"};
  file.highlights = {hl("h", 1001001, "sky", at(50))};
  file.bookmarks = {SyncBookmark{"b", 1001001, "x", at(100, std::nullopt, "0")}};  // loses only a tie-break
  file.bookmark_groups = {SyncBookmarkGroup{"g", "only here", at(1)}};
  // One snapshot serves all the cases, since only the export time of the file changes between them
  // and the records do not.
  const Snapshot snap = Snapshot::from_file(file);
  const std::int64_t now = 1'000'000'000'000;

  struct Case { std::int64_t exported; bool warns; };
  // The limit itself is still allowed in both directions; one millisecond more brings the warning.
  const Case cases[] = {{now - merge::kSkewLimitMs, false}, {now + merge::kSkewLimitMs, false},
                        {now - merge::kSkewLimitMs - 1, true}, {now + merge::kSkewLimitMs + 1, true}};
  for (const auto& c : cases) {
    file.exported_at = c.exported;
    const auto out = merge::merge(local, {{file, snap}}, now);
    ASSERT_EQ(out.clock_warnings.size(), c.warns ? 1u : 0u) << c.exported;
    if (!c.warns) continue;
    const auto& w = out.clock_warnings[0];
    EXPECT_EQ(w.device_id, "peer");
    EXPECT_EQ(w.device_name, "Peer (linux)");
    EXPECT_EQ(w.local_now, now);
    // The sign tells the direction: positive when the file's export time lies behind the local
    // clock, negative when it lies ahead.
    EXPECT_EQ(w.delta_ms, now - c.exported);
    EXPECT_EQ(w.records_lost_to_newer, 1u);
  }

  // The clock difference saturates instead of overflowing.
  file.exported_at = std::numeric_limits<std::int64_t>::min();
  // The largest value minus the smallest is 2^64 - 1, far beyond 64 signed bits, so the difference
  // stops at the maximum.
  auto out = merge::merge(local, {{file, snap}}, std::numeric_limits<std::int64_t>::max());
  ASSERT_EQ(out.clock_warnings.size(), 1u);
  EXPECT_EQ(out.clock_warnings[0].delta_ms, std::numeric_limits<std::int64_t>::max());
  file.exported_at = std::numeric_limits<std::int64_t>::max();
  // The true difference is -2^63 - 4, just below the range. A current time of -1 would give
  // exactly the minimum and prove nothing about saturation.
  out = merge::merge(local, {{file, snap}}, -5);
  EXPECT_EQ(out.clock_warnings[0].delta_ms, std::numeric_limits<std::int64_t>::min());
}

TEST(Merge, RecordsLostToNewerLookUpAnIdInTheLaterKind) {
  // The newer version is looked up over all kinds at once, a later kind's record standing for an
  // id it shares with an earlier kind's. Both file highlights lose to local ones (100), but "x" is
  // compared with the note of the same id (10), so only "y" counts.
  Snapshot local;
  local.highlights = {hl("x", 1001001, "amber", at(100)), hl("y", 1001001, "amber", at(100))};
  local.notes = {note("x", 1001001, "t", at(10))};
  SyncFile file;
  file.device = {"peer", "Peer (linux)"};
  file.exported_at = 0;
  file.highlights = {hl("y", 1001001, "sky", at(50)), hl("x", 1001001, "sky", at(50))};
  // The export time is 0, so a current time one past the limit forces the warning; without a
  // warning there would be no count to read.
  const auto out = merge::merge(local, {{file, Snapshot::from_file(file)}}, merge::kSkewLimitMs + 1);
  ASSERT_EQ(out.clock_warnings.size(), 1u);
  EXPECT_EQ(out.clock_warnings[0].records_lost_to_newer, 1u);
}

// The digest cases fix the byte layout, and the record cases then state which parts each kind
// contributes and in what order. Changing either alters who wins a full tie.
TEST(Merge, FingerprintsFollowTheirParts) {
  // The SHA-256 of the parts joined with a unit separator after each: the exact bytes, pinned.
  const struct {
    std::vector<std::string> parts;
    const char* digest;
  } cases[] = {
      {{}, "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},            // ""
      {{"a", "b"}, "023b8059a924f728a2155e4cc8b907389b6468b5ffba4905e3588ebe872d62d2"},    // "a\x1fb\x1f"
      {{"abc"}, "d5e9267952b38b2580c2e845cb5f9277848e1069a3d523ad92f375383b146953"},       // "abc\x1f"
      {{"ab", ""}, "141ccbf202ee67313aba28efa455535ecb44d98da061ce6bb142fa1b03367334"},    // "ab\x1f\x1f"
  };
  for (const auto& c : cases) EXPECT_EQ(fp(c.parts), c.digest) << ::testing::PrintToString(c.parts);

  // A missing span contributes two empty parts and the span {0, 0} contributes "0" and "0", so the
  // two highlights stay distinct.
  const SyncHighlight whole = hl("h", 1001001, "amber", at(1));
  const SyncHighlight empty_span = hl("h", 1001001, "amber", at(1), refs::Span{0, 0});
  EXPECT_NE(merge::fingerprint(whole), merge::fingerprint(empty_span));
  EXPECT_EQ(merge::fingerprint(whole), fp({"1001001", "q", "", "", "amber", "1", ""}));
  EXPECT_EQ(merge::fingerprint(empty_span), fp({"1001001", "q", "0", "0", "amber", "1", ""}));

  // Ids, update times, devices, content versions and digests take no part.
  SyncHighlight other = whole;
  // Each field changed here is one the fingerprint must ignore; the copy has to hash the same as
  // the original.
  other.id = "other";
  other.common = Common{1, 99, std::nullopt, "z", "cv2"};
  other.anchor.content_sha256 = "different";
  EXPECT_EQ(merge::fingerprint(other), merge::fingerprint(whole));

  // The deletion time does take part: at(1, 4) ends in "4", while a live record ends that pair
  // with an empty part.
  EXPECT_EQ(merge::fingerprint(SyncBookmarkGroup{"g", "Lent", at(1, 4)}), fp({"Lent", "1", "4"}));
  EXPECT_EQ(merge::fingerprint(SyncGroupItem{"i", "g", "b", "m", at(1)}), fp({"g", "b", "m", "1", ""}));
  EXPECT_EQ(merge::fingerprint(SyncBookmark{"b", 1001001, "L", at(1)}), fp({"1001001", "L", "1", ""}));
  EXPECT_EQ(merge::fingerprint(note("n", 1001001, "t", at(1))),
            fp({"1001001", "q", "", "", "text", "t", "", "", "1", "", "verse"}));
  // Text and ink bodies fill the same four slots: kind, text, bytes and media type, with the
  // unused ones left empty. The bytes are written as lowercase hex, two digits each, so 0x0a keeps
  // its leading zero.
  SyncNote ink = note("n", 1001001, "", at(1));
  ink.body = {model::NoteBody::Ink{{0x0a, 0xff}, "image/png"}};
  EXPECT_EQ(merge::fingerprint(ink),
            fp({"1001001", "q", "", "", "ink", "", "0aff", "image/png", "1", "", "verse"}));
}
