/*
 * Checks the annotations file in both directions: to_json must give an exact text, and parse must
 * give either the records or a rejection with its reason. Most inputs are a small valid header
 * with members spliced in, so each case differs from a good file in one place. Damage in most
 * records refuses the whole file, while an unreadable note is dropped alone and an unreadable
 * position is ignored. The last test holds the one-pass reader against the document reader, which
 * sets the right answer; the one-pass reader may decline a text but may not differ on one it
 * takes.
 */
#include <gtest/gtest.h>

#include "sync/file.hpp"

using namespace ostrane;
using namespace ostrane::sync;

namespace {

// Device and content version are the same as in header(), so a test gives only the times. Without
// a third argument the record counts as not deleted.
Common common(std::int64_t created, std::int64_t updated, std::optional<std::int64_t> deleted = std::nullopt) {
  return Common{created, updated, deleted, "dev-a", "cv1"};
}

SyncFile header() {
  SyncFile f;
  f.exported_at = 1700000000000;
  f.device = {"dev-a", "ann (linux)"};
  f.content_version = "cv1";
  return f;
}

// A function that returns a value cannot use the ASSERT macros, so a rejection is recorded with
// ADD_FAILURE, along with its reason, and an empty result is returned.
Parsed parsed_ok(const std::string& text) {
  auto r = parse(text, "peer.ostrane-annotations.json");
  if (auto* rej = std::get_if<model::RejectedFile>(&r)) {
    ADD_FAILURE() << "rejected: " << rej->reason;
    return {};
  }
  return std::get<Parsed>(std::move(r));
}

model::RejectedFile rejected(const std::string& text) {
  auto r = parse(text, "f.json");
  if (!std::holds_alternative<model::RejectedFile>(r)) {
    ADD_FAILURE() << "accepted: " << text;
    return {};
  }
  return std::get<model::RejectedFile>(r);
}

const std::string kHead =
    R"({"format":"ostrane-annotations","version":1,"exportedAt":5,"device":{"id":"d1","name":"n"}})";

// Cuts the closing brace of kHead and puts it back after the new members. The members must be JSON
// text such as "position":null, without a leading comma. A key that kHead already has, such as
// exportedAt, becomes a duplicate, and some cases rely on that.
std::string file_with(const std::string& members) { return kHead.substr(0, kHead.size() - 1) + "," + members + "}"; }

// Ends in its closing brace, so a test can cut that one character and append another member. It
// leaves out span and deletedAt, which may be missing.
const std::string kHighlight =
    R"({"id":"h1","anchor":{"verseId":43003016,"quote":"q","contentSha256":"s"},"color":"amber",)"
    R"("createdAt":1,"updatedAt":2,"deviceId":"d1","contentVersion":"cv"})";

}  // namespace

TEST(SyncFileWrite, EmptyStoreLayoutIsExact) {
  // Layout counts, not only content: two spaces of indent, empty lists kept as [] on one line, and
  // no newline at the end. A position that is not set leaves no key at all, unlike deletedAt or
  // span, which are written as null.
  const std::string expected =
      "{\n"
      "  \"format\": \"ostrane-annotations\",\n"
      "  \"version\": 1,\n"
      "  \"exportedAt\": 1700000000000,\n"
      "  \"device\": {\n"
      "    \"id\": \"dev-a\",\n"
      "    \"name\": \"ann (linux)\"\n"
      "  },\n"
      "  \"contentVersion\": \"cv1\",\n"
      "  \"highlights\": [],\n"
      "  \"bookmarkGroups\": [],\n"
      "  \"groupItems\": [],\n"
      "  \"notes\": [],\n"
      "  \"bookmarks\": []\n"
      "}";
  EXPECT_EQ(to_json(header()).value(), expected);
}

TEST(SyncFileWrite, OneRecordOfEachKind) {
  SyncFile f = header();
  f.highlights.push_back({"h1", {43003016, "God so", "abc", refs::Span{0, 6}}, "amber", common(1, 2)});
  f.highlights.push_back({"h2", {43003017, "whole", "def", std::nullopt}, "sky", common(3, 4, 4)});
  f.bookmark_groups.push_back({"g1", "Lent", common(5, 6)});
  f.group_items.push_back({"i1", "g1", "b1", "m", common(7, 8)});
  // A note on a whole chapter has no quote or digest. Its text holds a newline and quote marks, so
  // the writer has to escape both.
  f.notes.push_back({"n1", {43003000, "", "", std::nullopt}, {model::NoteBody::Text{"line\n\"two\""}}, common(9, 10),
                     "chapter"});
  f.notes.push_back({"n2", {1001001, "In", "x", std::nullopt}, {model::NoteBody::Ink{{0, 255}, "image/png"}},
                     common(11, 12), "verse"});
  f.bookmarks.push_back({"b1", 19023001, "", common(13, 14)});
  f.position = SyncPosition{43003016, 15};
  // The raw string needs its own delimiter because "ann (linux)" contains a bracket and a quote
  // mark together, which would end a plain one. Keys inside a note, its anchor and its body stand
  // in alphabetical order, while the other records keep a fixed order of their own. Ink bytes are
  // written as an array of numbers.
  const std::string expected = R"json({
  "format": "ostrane-annotations",
  "version": 1,
  "exportedAt": 1700000000000,
  "device": {
    "id": "dev-a",
    "name": "ann (linux)"
  },
  "contentVersion": "cv1",
  "highlights": [
    {
      "id": "h1",
      "anchor": {
        "verseId": 43003016,
        "quote": "God so",
        "contentSha256": "abc",
        "span": {
          "startOffset": 0,
          "endOffset": 6
        }
      },
      "color": "amber",
      "createdAt": 1,
      "updatedAt": 2,
      "deletedAt": null,
      "deviceId": "dev-a",
      "contentVersion": "cv1"
    },
    {
      "id": "h2",
      "anchor": {
        "verseId": 43003017,
        "quote": "whole",
        "contentSha256": "def",
        "span": null
      },
      "color": "sky",
      "createdAt": 3,
      "updatedAt": 4,
      "deletedAt": 4,
      "deviceId": "dev-a",
      "contentVersion": "cv1"
    }
  ],
  "bookmarkGroups": [
    {
      "id": "g1",
      "name": "Lent",
      "createdAt": 5,
      "updatedAt": 6,
      "deletedAt": null,
      "deviceId": "dev-a",
      "contentVersion": "cv1"
    }
  ],
  "groupItems": [
    {
      "id": "i1",
      "groupId": "g1",
      "bookmarkId": "b1",
      "rank": "m",
      "createdAt": 7,
      "updatedAt": 8,
      "deletedAt": null,
      "deviceId": "dev-a",
      "contentVersion": "cv1"
    }
  ],
  "notes": [
    {
      "anchor": {
        "contentSha256": "",
        "quote": "",
        "span": null,
        "verseId": 43003000
      },
      "body": {
        "kind": "text",
        "text": "line\n\"two\""
      },
      "contentVersion": "cv1",
      "createdAt": 9,
      "deletedAt": null,
      "deviceId": "dev-a",
      "id": "n1",
      "scope": "chapter",
      "updatedAt": 10
    },
    {
      "anchor": {
        "contentSha256": "x",
        "quote": "In",
        "span": null,
        "verseId": 1001001
      },
      "body": {
        "data": [
          0,
          255
        ],
        "kind": "ink",
        "mime": "image/png"
      },
      "contentVersion": "cv1",
      "createdAt": 11,
      "deletedAt": null,
      "deviceId": "dev-a",
      "id": "n2",
      "scope": "verse",
      "updatedAt": 12
    }
  ],
  "bookmarks": [
    {
      "id": "b1",
      "verseId": 19023001,
      "label": "",
      "createdAt": 13,
      "updatedAt": 14,
      "deletedAt": null,
      "deviceId": "dev-a",
      "contentVersion": "cv1"
    }
  ],
  "position": {
    "verseId": 43003016,
    "updatedAt": 15
  }
})json";
  const std::string text = to_json(f).value();
  EXPECT_EQ(text, expected);
  // And it reads back to the same file.
  Parsed back = parsed_ok(text);
  EXPECT_EQ(back.file, f);
  EXPECT_TRUE(back.dropped_notes.empty());
}

TEST(SyncFileWrite, InvalidUtf8IsAJsonError) {
  SyncFile f = header();
  // The byte FF cannot occur in UTF-8. The writer must report an error for the whole file and not
  // put out broken text or a replacement character.
  f.notes.push_back({"n1", {1001001, "\xFF", "", std::nullopt}, {model::NoteBody::Text{"t"}}, common(1, 1), "verse"});
  auto r = to_json(f);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().kind(), Error::Kind::Json);
}

TEST(SyncFileParse, WholeFileRejections) {
  // Only the start of the reason is compared, since some messages go on with a position. The
  // device is the id that could still be read from a refused file, or none.
  struct Case { std::string text; std::string reason_prefix; std::optional<std::string> device; };
  // Reading has two stages. Format, version and device come first; a failure to read them says
  // "unreadable JSON" and gives no device. The records come next; a failure there says "unreadable
  // records" and the device is known. A wrong format is reported even when the device is missing.
  // In the duplicate format case, column 40 is the end of the second key: 32 characters up to the
  // comma, then 8 for "format" with its quotes. The number 2147483648 is one more than an i32 can
  // hold. The 200000 brackets must meet the depth limit before the stack runs out.
  const Case cases[] = {
      {"", "unreadable JSON: EOF while parsing a value at line 1 column 0", std::nullopt},
      {"{} {}", "unreadable JSON: trailing characters at line 1 column 4", std::nullopt},
      {R"({"format":"Ostrane-annotations","version":1,"device":{"id":"d1"}})",
       "not an annotations file written by Ostrane (format `Ostrane-annotations`)", "d1"},
      {R"({"format":"x","version":1})", "not an annotations file written by Ostrane (format `x`)", std::nullopt},
      {R"({"version":1,"device":{"id":"d1"}})", "not an annotations file written by Ostrane (format ``)", "d1"},
      {R"({"format":"ostrane-annotations","version":2,"device":{"id":"d1"}})",
       "written by a newer version of Ostrane (format version 2; this build reads up to 1) \u2014 update this "
       "device to sync with it",
       "d1"},
      {R"({"format":"ostrane-annotations","version":0,"device":{"id":"d1"}})", "unreadable format version", "d1"},
      {R"({"format":"ostrane-annotations","device":{"id":"d1"}})", "unreadable format version", "d1"},
      {R"({"format":"ostrane-annotations","version":-1,"device":{"id":"d1"}})",
       "unreadable JSON: invalid value: integer `-1`, expected u32 at line 1", std::nullopt},
      {R"({"format":"ostrane-annotations","version":1,"device":{"id":""}})",
       "no device id \u2014 every merge tie-break needs one", std::nullopt},
      {R"({"format":"ostrane-annotations","version":1,"device":null})",
       "no device id \u2014 every merge tie-break needs one", std::nullopt},
      {R"({"format":"ostrane-annotations","version":1,"device":{"name":"x"}})",
       "unreadable JSON: missing field `id` at line 1", std::nullopt},
      {R"({"format":"ostrane-annotations","format":"x","version":1,"device":{"id":"d"}})",
       "unreadable JSON: duplicate field `format` at line 1 column 40", std::nullopt},
      {R"({"format":"ostrane-annotations","version":1,"device":{"id":"d1"}})",
       "unreadable records: missing field `exportedAt` at line 1", "d1"},
      {file_with(R"("highlights":[{"id":"h1","anchor":{"verseId":1,"quote":"q","contentSha256":"s"},)"
                 R"("createdAt":1,"updatedAt":2,"deviceId":"d1","contentVersion":"cv"}])"),
       "unreadable records: missing field `color` at line 1", "d1"},
      {file_with(R"("highlights":[)" + kHighlight.substr(0, kHighlight.size() - 1) + R"(,"color":"sky"}])"),
       "unreadable records: duplicate field `color`", "d1"},
      {file_with(R"("highlights":[null])"), "unreadable records: invalid type: null, expected struct SyncHighlight",
       "d1"},
      {file_with(R"("bookmarks":[{"id":"b","verseId":2147483648,"createdAt":1,"updatedAt":1,"deviceId":"d",)"
                 R"("contentVersion":"c"}])"),
       "unreadable records: invalid value: integer `2147483648`, expected i32", "d1"},
      {file_with(R"("exportedAt":5.5)"), "unreadable records: duplicate field `exportedAt`", "d1"},
      {"{\"format\":\"ostrane-annotations\",\"version\":1,\"exportedAt\":5.0,\"device\":{\"id\":\"d1\"}}",
       "unreadable records: invalid type: floating point `5.0`, expected i64 at line 1", "d1"},
      {"\xFF", "unreadable JSON: ", std::nullopt},
      {std::string(200000, '['), "unreadable JSON: recursion limit exceeded", std::nullopt},
  };
  for (const auto& c : cases) {
    // The one-pass reader returns an optional and so has no way to give a reason. It must decline
    // each of these texts, leaving the message to the document reader.
    EXPECT_FALSE(reading::direct(c.text).has_value()) << c.text.substr(0, 200);
    const model::RejectedFile r = rejected(c.text);
    EXPECT_EQ(r.reason.substr(0, c.reason_prefix.size()), c.reason_prefix) << c.text.substr(0, 200);
    EXPECT_EQ(r.device_id, c.device) << c.text.substr(0, 200);
    EXPECT_EQ(r.file_name, "f.json");
  }
}

TEST(SyncFileParse, PositionsNameLineAndColumn) {
  const std::string text = "{\n  \"format\": \"ostrane-annotations\",\n  \"version\": 1,\n  \"device\": {\"id\": \"d\"}\n}";
  EXPECT_EQ(rejected(text).reason, "unreadable records: missing field `exportedAt` at line 5 column 1");
}

TEST(SyncFileParse, UnreadableNotesAreDroppedAlone) {
  const std::string good_note =
      R"({"id":"n1","anchor":{"verseId":1001001,"quote":"q","contentSha256":"s"},"body":{"kind":"text","text":"t"},)"
      R"("createdAt":1,"updatedAt":2,"deviceId":"d1","contentVersion":"cv"})";
  const std::string audio = R"({"id":"n2","anchor":{"verseId":1001001,"quote":"q","contentSha256":"s"},)"
                            R"("body":{"kind":"audio"},"createdAt":1,"updatedAt":2,"deviceId":"d1","contentVersion":"cv"})";
  const std::string no_body = R"({"id":"n3","anchor":{"verseId":1,"quote":"q","contentSha256":"s"},)"
                              R"("createdAt":1,"updatedAt":2,"deviceId":"d1","contentVersion":"cv"})";
  // A repeated key inside a note is no error: the later one wins.
  const std::string twice = R"({"id":"n4","id":"n5","anchor":{"verseId":1001001,"quote":"q","contentSha256":"s"},)"
                            R"("body":{"kind":"text","text":"t"},"createdAt":1,"updatedAt":2,"deviceId":"d1","contentVersion":"cv"})";
  // Seven entries go in. The first and the last are kept, as n1 and n5; the five between them are
  // dropped in their order in the file. The highlight shows that the other lists are not touched
  // by this.
  Parsed p = parsed_ok(file_with(R"("highlights":[)" + kHighlight + R"(],"notes":[)" + good_note + "," + audio +
                                 ",7,\"x\",null," + no_body + "," + twice + "]"));
  ASSERT_EQ(p.file.notes.size(), 2u);
  EXPECT_EQ(p.file.notes[0].id, "n1");
  // The note has no scope key, so this is the default.
  EXPECT_EQ(p.file.notes[0].scope, "verse");
  EXPECT_EQ(p.file.notes[1].id, "n5");
  EXPECT_EQ(p.file.highlights.size(), 1u);
  // A number, a string or a null has no id to report, so its entry is empty; the two objects keep
  // theirs.
  const std::vector<std::string> ids = {"n2", "", "", "", "n3"};
  ASSERT_EQ(p.dropped_notes.size(), ids.size());
  for (std::size_t i = 0; i < ids.size(); ++i) {
    EXPECT_EQ(p.dropped_notes[i].id, ids[i]);
    EXPECT_EQ(p.dropped_notes[i].verse_id, std::nullopt);
    EXPECT_EQ(p.dropped_notes[i].reason,
              "unrecognised note body kind \u2014 this note needs a newer version of Ostrane");
  }
}

TEST(SyncFileParse, DefaultsPositionalRecordsAndLenientPosition) {
  // The group item is an array of nine values in the order in which the writer puts its keys: rank
  // is the fourth and the device id the eighth. The bookmark lacks a label and has an unknown key,
  // and neither is an error. The position lacks updatedAt, which costs the position and not the
  // file.
  Parsed p = parsed_ok(file_with(
      R"("groupItems":[["i1","g1","b1","r",1,2,null,"d","c"]],"bookmarks":[{"id":"b","verseId":1001001,"createdAt":1,"updatedAt":2,)"
      R"("deletedAt":null,"deviceId":"d","contentVersion":"c","extra":[{}]}],"position":{"verseId":5})"));
  ASSERT_EQ(p.file.group_items.size(), 1u);
  EXPECT_EQ(p.file.group_items[0].rank, "r");
  EXPECT_EQ(p.file.group_items[0].common.device_id, "d");
  EXPECT_EQ(p.file.bookmarks[0].label, "");
  EXPECT_EQ(p.file.bookmarks[0].common.deleted_at, std::nullopt);
  EXPECT_EQ(p.file.content_version, "");
  EXPECT_EQ(p.file.device.name, "n");
  EXPECT_FALSE(p.file.position.has_value());

  for (const char* pos : {R"("position":null)", R"("position":"x")", R"("position":{"verseId":1,"updatedAt":2.5})"}) {
    EXPECT_FALSE(parsed_ok(file_with(pos)).file.position.has_value()) << pos;
  }
  // A positional record may leave out trailing keys that have defaults, and only those.
  const std::string positional_device =
      R"({"format":"ostrane-annotations","version":1,"exportedAt":5,"device":["d9"]})";
  Parsed dev = parsed_ok(positional_device);
  EXPECT_EQ(dev.file.device.id, "d9");
  EXPECT_EQ(dev.file.device.name, "");
  // Rank has no default, so the array may not stop before it. Column 121 is the bracket that
  // closes the inner array: kHead without its brace takes 90 characters, and the spliced text
  // reaches that bracket 31 characters later.
  EXPECT_EQ(rejected(file_with(R"("groupItems":[["i1","g1","b1"]])")).reason,
            "unreadable records: invalid length 3, expected struct SyncGroupItem with 9 elements at line 1 column 121");

  // Inside the position a repeated key is no error and the later value wins, as in notes; in a
  // highlight it refuses the file.
  Parsed later = parsed_ok(file_with(R"("position":{"verseId":1,"updatedAt":2,"verseId":3})"));
  ASSERT_TRUE(later.file.position.has_value());
  EXPECT_EQ(later.file.position->verse_id, 3);
}

TEST(SyncFileParse, AnchorsAndSpansAsArraysTakeExactlyTheirElements) {
  const auto with_anchor = [](const std::string& anchor) {
    return file_with(R"("highlights":[{"id":"h1","anchor":)" + anchor +
                     R"(,"color":"amber","createdAt":1,"updatedAt":2,"deviceId":"d1","contentVersion":"cv"}])");
  };
  Parsed p = parsed_ok(with_anchor(R"([1001001,"q","s",[2,5]])"));
  EXPECT_EQ(p.file.highlights[0].anchor.span, (refs::Span{2, 5}));
  EXPECT_FALSE(parsed_ok(with_anchor(R"([1001001,"q","s",null])")).file.highlights[0].anchor.span.has_value());
  struct Case { const char* anchor; const char* reason; };
  // As an object an anchor may leave out its span, but as an array it must spell out all four
  // elements, with null for no span. This is stricter than the device array above, where the name
  // could be left off. Spans likewise take two elements, no more and no fewer.
  const Case cases[] = {
      {R"([1001001,"q","s"])", "unreadable records: invalid length 3, expected struct Anchor with 4 elements"},
      {R"([1001001,"q","s",null,5])", "unreadable records: invalid length 5, expected struct Anchor with 4 elements"},
      {R"([1001001,"q","s",[1,2,3]])", "unreadable records: invalid length 3, expected struct Span with 2 elements"},
      {R"([1001001,"q","s",[1]])", "unreadable records: invalid length 1, expected struct Span with 2 elements"},
  };
  for (const auto& c : cases) {
    const std::string reason = rejected(with_anchor(c.anchor)).reason;
    EXPECT_EQ(reason.substr(0, std::string(c.reason).size()), c.reason) << c.anchor;
  }
}

TEST(SyncFileParse, TooLongPositionalRecordAndTextWithNul) {
  // One element too many gives a different wording from one too few. The text is compared up to
  // its 70th character, which falls inside the word "array".
  EXPECT_EQ(rejected(file_with(R"("groupItems":[["i1","g1","b1","r",1,2,null,"d","c","extra"]])")).reason.substr(0, 70),
            "unreadable records: invalid length 10, expected fewer elements in arra");
  Parsed p = parsed_ok(file_with(R"("bookmarkGroups":[{"id":"g","name":"a\u0000b","createdAt":1,"updatedAt":1,)"
                                 R"("deviceId":"d","contentVersion":"c"}])"));
  // The JSON escape gives a real NUL in the name. The length 3 is needed here, as the bare literal
  // would compare as just "a".
  EXPECT_EQ(p.file.bookmark_groups[0].name, std::string("a\0b", 3));
}

namespace {

// Whether the one-pass reader took the text; when it did, its answer is the document reader's.
bool direct_agrees(const std::string& text) {
  // The return value says only whether the text was taken. A wrong answer is recorded as a failure
  // in here, so a caller that expects true still sees it. Dropped notes are compared too, since
  // both readers must drop the same ones with the same reasons.
  const std::optional<Parsed> direct = reading::direct(text);
  if (!direct) return false;
  auto by_document = reading::by_document(text, "f.json");
  const auto* expected = std::get_if<Parsed>(&by_document);
  if (expected == nullptr) {
    ADD_FAILURE() << "taken directly, refused as a document: " << std::get<model::RejectedFile>(by_document).reason;
    return true;
  }
  EXPECT_EQ(direct->file, expected->file) << text.substr(0, 300);
  EXPECT_EQ(direct->dropped_notes, expected->dropped_notes) << text.substr(0, 300);
  return true;
}

// nested(2) is [[]]. The limit is 128 levels from the top of the document. A member of the top
// object starts at level 2, so nested(127) just fits and nested(128) does not. Inside a note, the
// document, the list and the note already take three levels, so 125 fits and 126 does not.
std::string nested(std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }

}  // namespace

TEST(SyncFileParse, DirectReaderGivesTheDocumentReadersAnswer) {
  SyncFile full = header();
  full.highlights.push_back({"h1", {43003016, "God so", "abc", refs::Span{0, 6}}, "amber", common(1, 2)});
  // The quote covers a quote mark, a backslash, a newline and characters of two and four bytes,
  // and the creation time is negative.
  full.highlights.push_back({"h2", {43003017, "wh\"o\\le\n\u00e9\U0001F600", "def", std::nullopt}, "sky",
                             common(-3, 4, 4)});
  full.bookmark_groups.push_back({"g1", "Lent", common(5, 6)});
  full.group_items.push_back({"i1", "g1", "b1", "m", common(7, 8)});
  full.notes.push_back({"n1", {43003000, "", "", std::nullopt}, {model::NoteBody::Text{"line\n\"two\""}},
                        common(9, 10), "chapter"});
  full.notes.push_back({"n2", {1001001, "In", "x", std::nullopt}, {model::NoteBody::Ink{{0, 255}, "image/png"}},
                        common(11, 12), "verse"});
  full.bookmarks.push_back({"b1", 19023001, "", common(13, 14)});
  full.position = SyncPosition{43003016, 15};
  const std::string note = R"({"id":"n1","anchor":{"verseId":1001001,"quote":"q","contentSha256":"s"},)"
                           R"("body":{"kind":"text","text":"t"},"createdAt":1,"updatedAt":2,"deviceId":"d1",)"
                           R"("contentVersion":"cv"})";
  // Changes the first match of from in an otherwise valid note. The text must occur in the note:
  // if find came back with npos, replace would throw.
  const auto with_note = [&](const std::string& from, const std::string& to) {
    std::string n = note;
    n.replace(n.find(from), from.size(), to);
    return file_with(R"("notes":[)" + n + "]");
  };
  struct Case {
    std::string text;
    bool taken;
  };
  // Declined does not mean refused. The device given as an array is a valid file that parse
  // accepts, while a trailing comma or a repeated key in a highlight is an error. Either way the
  // one-pass reader must return nothing. The last number, -2147483649, is one below the smallest
  // i32.
  const Case cases[] = {
      {to_json(full).value(), true},
      // Unknown keys at every level, white space of each kind, escapes and integers of both signs.
      {file_with(" \t\r\n\"extra\" : {\"a\":[1,-2.5e3,\"\\u00e9\",null,true]} , \"highlights\" : [ "
                 R"({"x":0,"id":"h\u0031","anchor":{"y":[],"verseId":1001001,"quote":"\ud83d\ude00\/","contentSha256":"s",)"
                 R"("span":{"z":{},"startOffset":0,"endOffset":4}},"color":"amber","createdAt":-1,"updatedAt":2,)"
                 R"("deletedAt":2,"deviceId":"d1","contentVersion":"cv"} ] )"),
       true},
      // Notes that do not read are dropped alone; repeated keys inside a note leave it to the
      // document reader, the later one winning.
      {file_with(R"("notes":[)" + note + R"(,7,"x",null,{"id":"n2","body":{"kind":"audio"}}])"), true},
      {with_note(R"("id":"n1")", R"("id":"n0","id":"n1")"), true},
      {with_note(R"("quote":"q")", R"("quote":"a","quote":"q")"), true},
      {with_note(R"("text":"t")", R"("text":"t","extra":1)"), true},
      {with_note(R"("kind":"text")", R"("kind":"ink")"), true},
      {with_note(R"("createdAt":1)", R"("createdAt":1.5)"), true},
      {with_note(R"("body":)", R"("scope":"book","body":)"), true},
      {file_with(R"("position":null)"), true},
      {file_with(R"("position":{"verseId":1,"updatedAt":2,"verseId":3})"), true},
      {file_with(R"("position":{"verseId":1,"updatedAt":2.5})"), true},
      // The depth limit counts from the document's top, as the document reader counts.
      {file_with("\"deep\":" + nested(127)), true},
      {file_with("\"deep\":" + nested(128)), false},
      {file_with(R"("notes":[)" + note + ",{\"deep\":" + nested(125) + "}]"), true},
      {file_with(R"("notes":[)" + note + ",{\"deep\":" + nested(126) + "}]"), false},
      // Declined: the document reader takes or refuses these itself.
      {file_with(R"("device":["d9"])"), false},
      {file_with(R"("\u0068ighlights":[])"), false},
      {file_with(R"("highlights":[)" + kHighlight + ",]"), false},
      {file_with(R"("highlights":[)" + kHighlight + "],\"highlights\":[]"), false},
      {file_with(R"("notes":[)" + note + ",]"), false},
      {file_with(R"("notes":[{"id":"n1",}])"), false},
      {file_with(R"("highlights":[)" + kHighlight + "]") + " x", false},
      {file_with(R"("highlights":[)" + kHighlight.substr(0, kHighlight.size() - 1) + R"(,"id":"h2"}])"), false},
      {file_with(R"("highlights":[{"id":"h1","anchor":{"verseId":1001001,"contentSha256":"s"},"color":"amber",)"
                 R"("createdAt":1,"updatedAt":2,"deviceId":"d1","contentVersion":"cv"}])"),
       false},
      {file_with(R"("highlights":[{"id":"h1","anchor":{"verseId":1001001,"quote":"q","contentSha256":"s",)"
                 R"("span":{"startOffset":1}},"color":"amber","createdAt":1,"updatedAt":2,"deviceId":"d1",)"
                 R"("contentVersion":"cv"}])"),
       false},
      {file_with(R"("bookmarks":[{"id":"b","verseId":-2147483649,"createdAt":1,"updatedAt":1,"deviceId":"d",)"
                 R"("contentVersion":"c"}])"),
       false},
  };
  // Comparing with taken catches both slips: taking a text that should be left to the document
  // reader, and declining one that the fast path ought to handle. The text is cut because some
  // cases are long.
  for (const auto& c : cases) EXPECT_EQ(direct_agrees(c.text), c.taken) << c.text.substr(0, 300);
}
