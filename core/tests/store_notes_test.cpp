// Notes on verses, chapters and books; kept conflicts; preferences.
#include <gtest/gtest.h>

#include "store_fixture.hpp"
#include "user/anchors.hpp"
#include "user/kv.hpp"
#include "user/notes.hpp"
#include "user/rows.hpp"

using namespace ostrane;
using namespace store_test;
using model::Note;
using model::NoteAnchor;
using model::NoteBody;
using model::NoteTarget;
using model::UpsertNoteArgs;
using user::NoteRow;
using user::annotation::Problem;

namespace {

// A verse id is book * 1,000,000 + chapter * 1,000 + verse, so 43003016 is book 43, chapter 3,
// verse 16. Chapter and book notes use the same scheme with zeros in the lower places.
const VerseId J16 = 43003016;
const std::string T16 = "For God so loved the world";

NoteBody text_body(std::string t) { return NoteBody{NoteBody::Text{std::move(t)}}; }
NoteTarget verse(VerseId v) { return NoteTarget{NoteTarget::Verse{v}}; }
NoteTarget chapter(std::uint8_t b, std::uint16_t c) { return NoteTarget{NoteTarget::Chapter{b, c}}; }
NoteTarget book(std::uint8_t b) { return NoteTarget{NoteTarget::Book{b}}; }
// Without an id the store creates a note; with one it edits that row, even when the row is a
// tombstone.
UpsertNoteArgs upsert(NoteTarget t, NoteBody b, std::optional<std::string> id = std::nullopt) {
  return UpsertNoteArgs{std::move(id), std::move(t), std::move(b)};
}

class Notes : public ::testing::Test {
 protected:
  // 43003018 is left without text on purpose: RefusedTargets needs a verse that the canon knows
  // but the content lacks.
  void SetUp() override {
    store = open_store(dir.file("ostrane.sqlite"), clock);
    ASSERT_TRUE(store);
    verses.set(J16, T16);
    verses.set(43003017, "For God did not send his Son");
    verses.set(43004001, "Now Jesus learned");
  }
  // A failed upsert is recorded and yields an empty Note, so the calling test runs on instead of
  // dereferencing an error result.
  Note put(const UpsertNoteArgs& a) {
    auto r = store->upsert_note(a, verses);
    EXPECT_TRUE(r.ok()) << (r.ok() ? "" : r.error().message());
    return r.ok() ? *r : Note{};
  }
  // Reads the table directly rather than through the list calls, so it also finds tombstones and
  // shows columns that Note does not carry. The row must exist, since the step is expected to
  // yield one.
  NoteRow row(const std::string& id) {
    return store->with_conn([&](db::Connection& c) {
      auto st = c.prepare(std::string("SELECT ") + NoteRow::COLUMNS + " FROM notes WHERE id = ?1");
      EXPECT_TRUE(st->bind_text(1, id).ok());
      EXPECT_TRUE(st->step().value());
      return NoteRow::from_row(*st).value();
    });
  }
  // The ASSERT returns from the lambda alone. A refused statement fails the test, but the caller
  // still runs its next line.
  void exec(const std::string& sql) {
    store->with_conn([&](db::Connection& c) { ASSERT_TRUE(c.exec(sql.c_str()).ok()) << sql; });
  }
  // Counts seen and unseen conflicts alike, unlike list_note_conflicts, which leaves out the seen
  // ones.
  std::int64_t conflicts() {
    return store->with_conn([](db::Connection& c) {
      auto st = c.prepare("SELECT count(*) FROM note_conflicts");
      EXPECT_TRUE(st->step().value());
      return st->column_int(0).value();
    });
  }
  TempDir dir;
  TestClock clock;
  MapVerses verses;
  // Declared last, so it is destroyed first, while the directory and clock it was opened with
  // still exist.
  std::unique_ptr<user::Store> store;
};

}  // namespace

TEST_F(Notes, TargetsAndTheirRows) {
  clock.set(2000);
  const Note v = put(upsert(verse(J16), text_body("Love")));
  const NoteRow r = row(v.id);
  EXPECT_EQ(r.verse_id, J16);
  // The caller passes just the verse id. The quote and its digest are taken from the verse text at
  // the time of writing, and a note on a whole verse has no offsets.
  EXPECT_EQ(r.quote, T16);
  EXPECT_EQ(r.content_sha256, user::anchors::verse_sha256(T16));
  EXPECT_EQ(r.start_offset, std::nullopt);
  EXPECT_EQ(r.scope, "verse");
  EXPECT_EQ(r.created_at, 2000);
  EXPECT_EQ(r.updated_at, 2000);
  EXPECT_EQ(r.device_id, store->device_id());
  EXPECT_EQ(r.content_version, CONTENT_V1);
  EXPECT_EQ(r.body_kind, "text");
  EXPECT_EQ(r.body_blob, std::nullopt);
  EXPECT_EQ(v.anchor, (NoteAnchor{NoteAnchor::Verse{Anchor{J16, T16, r.content_sha256, std::nullopt}}}));
  EXPECT_EQ(v.body, text_body("Love"));

  const Note c = put(upsert(chapter(43, 3), text_body("Chapter")));
  // Chapter 3 of book 43 is stored as 43 * 1,000,000 + 3 * 1,000 = 43003000. There is no verse
  // text to anchor to, so quote and digest are empty strings rather than NULL.
  EXPECT_EQ(row(c.id).verse_id, 43003000);
  EXPECT_EQ(row(c.id).quote, "");
  EXPECT_EQ(row(c.id).content_sha256, "");
  EXPECT_EQ(c.anchor, (NoteAnchor{NoteAnchor::Chapter{43, 3}}));
  const Note b = put(upsert(book(43), text_body("Book")));
  EXPECT_EQ(row(b.id).verse_id, 43000000);
  EXPECT_EQ(b.anchor, (NoteAnchor{NoteAnchor::Book{43}}));

  // The bytes include 0 and 255, so a blob handled as a C string or as text would not come back
  // equal.
  const NoteBody ink{NoteBody::Ink{{0, 1, 255}, "image/png"}};
  const Note i = put(upsert(verse(J16), ink));
  EXPECT_EQ(i.body, ink);
  EXPECT_EQ(row(i.id).body_text, "");
  const NoteBody empty_ink{NoteBody::Ink{{}, "image/png"}};
  const Note e = put(upsert(verse(J16), empty_ink));
  EXPECT_EQ(row(e.id).body_blob, std::vector<unsigned char>{});  // a zero-length blob, not NULL
  // Five successful upserts (two scopes besides the verse note, then two ink notes) raise the
  // count by one apiece.
  EXPECT_EQ(store->change_count.load(), 5u);
}

TEST_F(Notes, RefusedTargets) {
  // Each target is paired with the id the error must name. Chapter 22 is past the 21 chapters of
  // book 43, and verse 37 is past the 36 of its chapter 3. 43003000 is a chapter's stored id,
  // which a verse target may not use.
  const std::pair<NoteTarget, VerseId> cases[] = {
      {book(0), 0},
      {book(67), 67000000},
      {chapter(43, 0), 43000000},
      {chapter(43, 22), 43022000},
      {chapter(0, 1), 1000},
      {verse(43003000), 43003000},
      {verse(43003037), 43003037},
      {verse(-1), -1},
  };
  for (const auto& [target, id] : cases) {
    auto r = store->upsert_note(upsert(target, text_body("x")), verses);
    ASSERT_FALSE(r.ok()) << id;
    ASSERT_NE(r.error().problem(), nullptr);
    // A single target is reported as a range whose two ends are the same id.
    EXPECT_EQ(*r.error().problem(), Problem::range_not_in_canon(id, id));
  }
  // Verse 18 passes the canon check and fails at the next step, the lookup of its text, so the
  // problem is a different one.
  auto missing = store->upsert_note(upsert(verse(43003018), text_body("x")), verses);
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(*missing.error().problem(), Problem::verse_not_in_database(43003018));
  // An id that matches no row is an error, not a request to create a note under that id.
  auto unknown = store->upsert_note(upsert(verse(J16), text_body("x"), "no-such-id"), verses);
  ASSERT_FALSE(unknown.ok());
  EXPECT_EQ(unknown.error().kind(), Error::Kind::NotFound);
  EXPECT_EQ(unknown.error().message(), "no such record: note no-such-id");
  // None of the refused calls may leave a row behind or raise the change count.
  EXPECT_TRUE(store->list_all_notes()->empty());
  EXPECT_EQ(store->change_count.load(), 0u);
}

TEST_F(Notes, EditsStampsRevivalAndRetargeting) {
  clock.set(1000);
  const Note n = put(upsert(verse(J16), text_body("one")));
  // Puts the stored stamp ahead of the clock, as a row written under a faster clock would have it,
  // and sets the stale flag that the next edit has to clear.
  exec("UPDATE notes SET updated_at = 5000, stale = 1 WHERE id = '" + n.id + "'");
  clock.set(3000);
  const Note later = put(upsert(verse(J16), text_body("two"), n.id));
  // The clock says 3000 but the row already carries 5000, so the edit is stamped 5000 + 1. Taking
  // the clock's value would make the newer text look older than the one it replaced.
  EXPECT_EQ(later.updated_at, 5001);
  EXPECT_FALSE(later.stale);
  EXPECT_EQ(row(n.id).created_at, 1000);
  clock.set(9000);
  // Once the clock is past the stored stamp (9000 against 5001), its value is used as it is.
  EXPECT_EQ(put(upsert(verse(J16), text_body("three"), n.id)).updated_at, 9000);

  // A verse note becomes a chapter note: id, scope, emptied quote and digest together.
  const Note moved = put(upsert(chapter(43, 3), text_body("three"), n.id));
  EXPECT_EQ(moved.id, n.id);
  EXPECT_EQ(moved.anchor, (NoteAnchor{NoteAnchor::Chapter{43, 3}}));
  EXPECT_EQ(row(n.id).quote, "");

  // Delete, then revive by editing the tombstone's id.
  clock.set(10'000);
  auto del = store->delete_note(n.id);
  ASSERT_TRUE(del.ok());
  EXPECT_TRUE(*del);
  // A delete keeps the row and stamps deleted_at and updated_at with the same time.
  EXPECT_EQ(row(n.id).deleted_at, 10'000);
  EXPECT_EQ(row(n.id).updated_at, 10'000);
  // Read after the first delete, so the + 1 below belongs to the repeated one: that call reports
  // false, as nothing was left to delete, yet still raises the count.
  const std::uint64_t before = store->change_count.load();
  auto again = store->delete_note(n.id);
  ASSERT_TRUE(again.ok());
  EXPECT_FALSE(*again);
  EXPECT_EQ(store->change_count.load(), before + 1);
  EXPECT_TRUE(store->list_all_notes()->empty());
  clock.set(11'000);
  const Note revived = put(upsert(verse(J16), text_body("back"), n.id));
  EXPECT_FALSE(revived.deleted);
  // Revival clears the tombstone in place. The id and the first created_at of 1000 survive, so it
  // is the same note and not a new one.
  EXPECT_EQ(row(n.id).deleted_at, std::nullopt);
  EXPECT_EQ(row(n.id).created_at, 1000);
}

// Offsets only arrive by merge; an edit keeps them on the same verse and drops them otherwise.
TEST_F(Notes, EditKeepsOffsetsOnlyOnTheSameVerse) {
  const Note n = put(upsert(verse(J16), text_body("a")));
  // UpsertNoteArgs has no field for offsets, so the test writes them by SQL. Bytes 4 to 7 of the
  // verse text are "God".
  exec("UPDATE notes SET start_offset = 4, end_offset = 7 WHERE id = '" + n.id + "'");
  const Note same = put(upsert(verse(J16), text_body("b"), n.id));
  EXPECT_EQ(row(n.id).start_offset, 4u);
  EXPECT_EQ(std::get<NoteAnchor::Verse>(same.anchor.variant).anchor.span, (Span{4, 7}));

  // Offsets 4 to 7 were measured in the text of verse 16 and would mark unrelated bytes in verse
  // 17.
  const Note other = put(upsert(verse(43003017), text_body("c"), n.id));
  EXPECT_EQ(row(n.id).start_offset, std::nullopt);
  EXPECT_EQ(std::get<NoteAnchor::Verse>(other.anchor.variant).anchor.span, std::nullopt);

  // Without the clearing, the chapter form's CHECK would refuse the row.
  exec("UPDATE notes SET start_offset = 1, end_offset = 2 WHERE id = '" + n.id + "'");
  const Note ch = put(upsert(chapter(43, 3), text_body("d"), n.id));
  EXPECT_EQ(ch.anchor, (NoteAnchor{NoteAnchor::Chapter{43, 3}}));
  EXPECT_EQ(row(n.id).end_offset, std::nullopt);
}

TEST_F(Notes, ListsByStoredIdAcrossScopes) {
  // The clock stands still, so the five notes share one created_at and the order must come from
  // the stored ids.
  clock.set(1);
  const Note ch3 = put(upsert(chapter(43, 3), text_body("ch3")));
  const Note v16 = put(upsert(verse(J16), text_body("v16")));
  const Note ch4 = put(upsert(chapter(43, 4), text_body("ch4")));
  const Note bk = put(upsert(book(43), text_body("book")));
  const Note v41 = put(upsert(verse(43004001), text_body("v41")));
  // Chapter 3's own note is stored as 43003000, just below the first verse, so a range over the
  // chapter's verses does not return it.
  auto within = store->list_notes(VerseRange{43003001, 43003036});
  ASSERT_TRUE(within.ok());
  ASSERT_EQ(within->size(), 1u);
  EXPECT_EQ((*within)[0].id, v16.id);
  // This range crosses into chapter 4, whose note is stored as 43004000. It therefore falls
  // between verse 16 and verse 43004001.
  auto into_next = store->list_notes(VerseRange{43003016, 43004001});
  ASSERT_EQ(into_next->size(), 3u);
  EXPECT_EQ((*into_next)[1].id, ch4.id);
  auto all = store->list_all_notes();
  ASSERT_EQ(all->size(), 5u);
  std::vector<std::string> ids;
  for (const auto& n : *all) ids.push_back(n.id);
  // Sorted by stored id, a book note (43000000) comes before its chapters and a chapter note
  // before its verses.
  EXPECT_EQ(ids, (std::vector<std::string>{bk.id, ch3.id, v16.id, ch4.id, v41.id}));
}

TEST_F(Notes, StoredBodiesOfOtherShapes) {
  const Note a = put(upsert(verse(J16), text_body("x")));
  // Gives the row a kind that NoteBody cannot express. Reading falls back to the text column, so
  // the blob and its type are not visible through the list.
  exec("UPDATE notes SET body_kind = 'audio', body_text = 'said', body_blob = x'0102', body_mime = 'audio/ogg', "
       "updated_at = 777, device_id = 'phone' WHERE id = '" + a.id + "'");
  EXPECT_EQ(store->list_all_notes()->at(0).body, text_body("said"));
  clock.set(2000);  // a later created_at orders b after a
  const Note b = put(upsert(verse(J16), text_body("y")));
  exec("UPDATE notes SET body_kind = 'ink', body_text = '', body_blob = NULL, body_mime = NULL WHERE id = '" + b.id +
       "'");
  // NULL blob and type read as empty ink with an empty type, rather than as an error.
  EXPECT_EQ(store->list_notes(VerseRange{J16, J16})->at(1).body, (NoteBody{NoteBody::Ink{{}, ""}}));

  // Editing the audio note keeps its body as a conflict first.
  clock.set(5000);
  const Note edited = put(upsert(verse(J16), text_body("typed"), a.id));
  EXPECT_EQ(edited.body, text_body("typed"));
  auto list = store->list_note_conflicts();
  ASSERT_TRUE(list.ok());
  ASSERT_EQ(list->size(), 1u);
  const model::NoteConflict& k = (*list)[0];
  EXPECT_EQ(k.note_id, a.id);
  // The listed conflict shows the same text fallback as the note did, with the stamp and device of
  // the replaced row, not those of the edit at 5000.
  EXPECT_EQ(k.body, text_body("said"));
  EXPECT_EQ(k.updated_at, 777);
  EXPECT_EQ(k.device_id, "phone");
  EXPECT_EQ(k.device_name, "");
  EXPECT_FALSE(k.seen);
  // The conflict id can be computed again from the note id, the raw body columns, the stamp and
  // the device. The blob and type take part in it although the listed body drops them.
  EXPECT_EQ(k.id, user::notes::conflict_id(a.id, {"audio", "said", std::vector<unsigned char>{1, 2}, "audio/ogg"},
                                           777, "phone"));
  // The conflict row keeps the original kind and type, so what the model cannot show is still
  // stored.
  store->with_conn([](db::Connection& c) {
    auto st = c.prepare("SELECT body_kind, body_mime FROM note_conflicts");
    ASSERT_TRUE(st->step().value());
    EXPECT_EQ(st->column_text(0).value(), "audio");
    EXPECT_EQ(st->column_text(1).value(), "audio/ogg");
  });
  // The ink row without blob and type cannot be written back unchanged either.
  put(upsert(verse(J16), text_body("z"), b.id));
  // Empty ink would be written back as a zero-length blob and an empty type, not as two NULLs, so
  // this edit keeps a conflict as well.
  EXPECT_EQ(conflicts(), 2);
  // Ordinary text and ink bodies keep nothing.
  const Note plain = put(upsert(verse(J16), NoteBody{NoteBody::Ink{{9}, "image/png"}}));
  put(upsert(verse(J16), text_body("now text"), plain.id));
  put(upsert(verse(J16), text_body("again"), plain.id));
  EXPECT_EQ(conflicts(), 2);
}

TEST_F(Notes, ConflictListIsNewestFirstAndUnseenOnly) {
  const Note n = put(upsert(verse(J16), text_body("x")));
  store->with_conn([&](db::Connection& c) {
    const user::notes::BodyColumns body{"text", "lost", std::nullopt, std::nullopt};
    // The four conflicts share one body and differ in stamp and device. The one from 'd' is marked
    // seen, which leaves the stamps 30, 30 and 10.
    ASSERT_TRUE(user::notes::record_conflict(c, n.id, body, 10, "a", "A").ok());
    ASSERT_TRUE(user::notes::record_conflict(c, n.id, body, 30, "b", "B").ok());
    ASSERT_TRUE(user::notes::record_conflict(c, n.id, body, 30, "c", "C").ok());
    ASSERT_TRUE(user::notes::record_conflict(c, n.id, body, 20, "d", "D").ok());
    ASSERT_TRUE(c.exec("UPDATE note_conflicts SET seen = 1 WHERE device_id = 'd'").ok());
  });
  auto list = store->list_note_conflicts();
  ASSERT_TRUE(list.ok());
  ASSERT_EQ(list->size(), 3u);
  EXPECT_EQ((*list)[0].updated_at, 30);
  EXPECT_EQ((*list)[1].updated_at, 30);
  // Equal stamps are ordered by id. Ids are derived values, so the test does not say whether "b"
  // or "c" comes first, just that the order is fixed.
  EXPECT_LT((*list)[0].id, (*list)[1].id);
  EXPECT_EQ((*list)[2].device_name, "A");
}

TEST_F(Notes, BodyColumnsRoundTrip) {
  using user::notes::BodyColumns;
  EXPECT_EQ(user::notes::body_columns(text_body("t")), (BodyColumns{"text", "t", std::nullopt, std::nullopt}));
  EXPECT_EQ(user::notes::body_columns(NoteBody{NoteBody::Ink{{1, 2}, "m"}}),
            (BodyColumns{"ink", "", std::vector<unsigned char>{1, 2}, "m"}));
  // An unknown kind yields the text and drops blob and type. This is why editing such a row has to
  // save a conflict first.
  EXPECT_EQ(user::notes::body_from_columns({"weird", "t", std::vector<unsigned char>{1}, "m"}), text_body("t"));
}

TEST_F(Notes, Preferences) {
  ASSERT_TRUE(store->set_pref(model::SetPrefArgs{"theme", "dark"}).ok());
  ASSERT_TRUE(store->set_pref(model::SetPrefArgs{"theme", "light"}).ok());
  // The preference is stored under "pref." plus its key, and a second write replaces the first.
  EXPECT_EQ(user::kv::get_kv(*store, "pref.theme"), "light");
  auto bad = store->set_pref(model::SetPrefArgs{"Theme", "x"});
  ASSERT_FALSE(bad.ok());
  // Upper case is not allowed in a key. The call is refused before anything is stored under
  // "pref.Theme".
  EXPECT_EQ(*bad.error().problem(), Problem::not_a_preference_key("Theme"));
  EXPECT_EQ(user::kv::get_kv(*store, "pref.Theme"), std::nullopt);
  // Preference writes, accepted or refused, do not raise the change count.
  EXPECT_EQ(store->change_count.load(), 0u);
}
