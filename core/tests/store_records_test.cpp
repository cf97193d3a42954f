// JSON forms of the annotation records, byte for byte.
#include <gtest/gtest.h>

#include "model/annotation_records.hpp"

using namespace ostrane;
using namespace ostrane::model;

namespace {
// Works for any type with a write_json overload, lists included. write_json appends, so the string
// starts empty.
template <class T>
std::string json_of(const T& v) {
  std::string out;
  write_json(out, v);
  return out;
}
}  // namespace

TEST(StoreRecords, HighlightWithAndWithoutSpan) {
  // A missing span is written as null and its key is kept, so a reader finds the same set of keys
  // in both forms.
  Highlight whole{"h1", Anchor{43003016, "For God", "ab", std::nullopt}, "amber", 1700, false, false};
  EXPECT_EQ(json_of(whole),
            R"({"id":"h1","anchor":{"verseId":43003016,"quote":"For God","contentSha256":"ab","span":null},)"
            R"("color":"amber","updatedAt":1700,"deleted":false,"stale":false})");
  // The negative time is written as a plain signed number, and the span becomes a nested object.
  Highlight part{"h2", Anchor{1001001, "the", "cd", Span{3, 6}}, "sky", -5, true, true};
  EXPECT_EQ(json_of(part),
            R"({"id":"h2","anchor":{"verseId":1001001,"quote":"the","contentSha256":"cd","span":)"
            R"({"startOffset":3,"endOffset":6}},"color":"sky","updatedAt":-5,"deleted":true,"stale":true})");
  // The expected text is built from json_of(whole), which checks that an entry nests the highlight
  // in exactly the form it has by itself.
  EXPECT_EQ(json_of(HighlightEntry{whole, "John 3:16", "John"}),
            "{\"highlight\":" + json_of(whole) + R"(,"reference":"John 3:16","book":"John"})");
  EXPECT_EQ(json_of(std::vector<Highlight>{}), "[]");
  // Items are joined by bare commas with no spaces, and an empty list is [].
  EXPECT_EQ(json_of(std::vector<Highlight>{whole, part}), "[" + json_of(whole) + "," + json_of(part) + "]");
}

TEST(StoreRecords, BookmarksGroupsPositionsOffersPassages) {
  EXPECT_EQ(json_of(Bookmark{"b", 43003016, "say \"hi\"\\\n\x01", "John 3:16", "For God so loved\xE2\x80\xA6", 9, true}),
            R"({"id":"b","verseId":43003016,"label":"say \"hi\"\\\n\u0001","reference":"John 3:16",)"
            "\"preview\":\"For God so loved\xE2\x80\xA6\",\"updatedAt\":9,\"deleted\":true}");
  // A group without bookmarks still writes its key, with [] rather than null.
  EXPECT_EQ(json_of(BookmarkGroup{"g", "Psalms", {}, 3, false}),
            R"({"id":"g","name":"Psalms","bookmarkIds":[],"updatedAt":3,"deleted":false})");
  EXPECT_EQ(json_of(BookmarkGroup{"g", "P", {"b1", "b2"}, 3, true}),
            R"({"id":"g","name":"P","bookmarkIds":["b1","b2"],"updatedAt":3,"deleted":true})");
  EXPECT_EQ(json_of(Position{"reader", 43003016, 12}), R"({"scope":"reader","verseId":43003016,"updatedAt":12})");
  EXPECT_EQ(json_of(ContinueOffer{"d", "Laptop", 43003016, "John 3", 12}),
            R"({"deviceId":"d","deviceName":"Laptop","verseId":43003016,"reference":"John 3","updatedAt":12})");
  EXPECT_EQ(json_of(RecentPassage{43003001, "John 3"}), R"({"verseId":43003001,"reference":"John 3"})");
}

TEST(StoreRecords, NoteHitKeepsNonAsciiAndReplacesInvalidBytes) {
  // Neither the slash nor byte 7F is escaped. The match 1 to 6 covers "grace" when the ellipsis
  // counts as one character, though it takes three bytes.
  EXPECT_EQ(json_of(NoteHit{"n", 43003000, "\xE2\x80\xA6grace/\x7F", 1, 6}),
            "{\"noteId\":\"n\",\"verseId\":43003000,\"excerpt\":\"\xE2\x80\xA6grace/\x7F\",\"matchStart\":1,"
            "\"matchEnd\":6}");
  // A lone FF is not valid UTF-8. It is replaced by U+FFFD, the bytes EF BF BD, so the output
  // remains valid JSON text, and the match numbers are written as given.
  EXPECT_EQ(json_of(NoteHit{"n", 1, "a\xFF", 0, 1}),
            "{\"noteId\":\"n\",\"verseId\":1,\"excerpt\":\"a\xEF\xBF\xBD\",\"matchStart\":0,\"matchEnd\":1}");
}

TEST(StoreRecords, NotesByScopeAndConflicts) {
  const NoteBody hi{NoteBody::Text{"Hi"}};
  // The anchor's scope and the body's kind name the form that follows, so a reader can choose by
  // them before looking at the other keys.
  Note chapter{"n", NoteAnchor{NoteAnchor::Chapter{43, 3}}, hi, 5, false, false};
  EXPECT_EQ(json_of(chapter),
            R"({"id":"n","anchor":{"scope":"chapter","book":43,"chapter":3},"body":{"kind":"text","text":"Hi"},)"
            R"("updatedAt":5,"deleted":false,"stale":false})");
  Note book{"n", NoteAnchor{NoteAnchor::Book{43}}, hi, 5, true, false};
  // A book anchor leaves the chapter key out instead of writing null or 0.
  EXPECT_EQ(json_of(book.anchor), R"({"scope":"book","book":43})");
  EXPECT_EQ(json_of(book).find(R"("deleted":true)") != std::string::npos, true);
  // The verse form alone wraps a full anchor object, with the same keys as a highlight's anchor.
  Note verse{"n", NoteAnchor{NoteAnchor::Verse{Anchor{43003016, "q", "d", Span{1, 2}}}}, hi, 5, false, true};
  EXPECT_EQ(json_of(verse.anchor),
            R"({"scope":"verse","anchor":{"verseId":43003016,"quote":"q","contentSha256":"d",)"
            R"("span":{"startOffset":1,"endOffset":2}}})");
  EXPECT_EQ(json_of(NoteEntry{chapter, "John 3", "John 3"}),
            "{\"note\":" + json_of(chapter) + R"(,"reference":"John 3","heading":"John 3"})");
  // Ink bytes are written as an array of numbers, so 0 and 255 appear as [0,255] and need no text
  // encoding.
  NoteConflict k{"c", "n", NoteBody{NoteBody::Ink{{0, 255}, "image/png"}}, -1, "dev", "Laptop", false};
  EXPECT_EQ(json_of(k),
            R"({"id":"c","noteId":"n","body":{"kind":"ink","data":[0,255],"mime":"image/png"},"updatedAt":-1,)"
            R"("deviceId":"dev","deviceName":"Laptop","seen":false})");
}
