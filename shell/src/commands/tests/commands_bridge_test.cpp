/*
 * Sends commands by name through handle with a fake host behind them and compares the replies with
 * their exact text. The core in these tests has neither a content database nor a store attached,
 * so a command that needs one ends in a known refusal, and getting that refusal shows its
 * arguments were accepted. Together the tests pin the order of refusals: missing state first, then
 * the first bad argument, then the missing part. The last two tests leave the bridge out and call
 * the window request reader and the JSON string writer directly.
 */
#include <gtest/gtest.h>

#include <deque>
#include <set>

#include "commands/bridge.hpp"
#include "commands/command_error.hpp"
#include "commands/security_scope.hpp"
#include "json/json.hpp"

using namespace ostrane;
using namespace ostrane::commands;

namespace {

// Records what the commands ask of the shell, so a test can check both the reply and the side
// effect. It starts without a core, which is the case of state not being managed.
class FakeHost : public Host {
 public:
  // Null until a test sets it; the engine commands are then refused, while the shell commands
  // still answer.
  std::shared_ptr<OstraneCore> core;
  std::vector<std::map<std::string, bool>> enabled_calls;
  std::vector<std::map<std::string, std::string>> shortcut_calls;
  std::vector<windows::WindowRequest> opened;
  std::deque<std::function<void()>> tasks;
  // When false, spawn only queues the task and the test must run it by hand, which makes the time
  // between handling and answering visible.
  bool run_tasks_inline = true;

  std::shared_ptr<OstraneCore> state() override { return core; }
  void set_menu_enabled(const std::map<std::string, bool>& e) override { enabled_calls.push_back(e); }
  void set_shortcut_overrides(const std::map<std::string, std::string>& o) override { shortcut_calls.push_back(o); }
  // The request is recorded before the answer is chosen, so a refused window still shows up in
  // opened. Only the kind "topics" succeeds, which gives tests one path of each sort.
  Result<std::string> open_or_focus(const windows::WindowRequest& r) override {
    opened.push_back(r);
    if (r.kind == "topics") return std::string("topics");
    return Error::invalid_reference("that window cannot be opened");
  }
  void spawn(std::function<void()> task) override {
    if (run_tasks_inline) task(); else tasks.push_back(std::move(task));
  }
};

// Keeps "the name was known" apart from "a reply came": a deferred command is handled with zero
// replies so far, and an unknown name gives false and zero.
struct Outcome {
  bool handled = false;
  int replies = 0;
  Reply reply;
};

// The reply callback holds a reference to the local o, so the reply must come before this function
// returns. With run_tasks_inline off, a queued openWindow task would write to a dead object; such
// a test has to call handle itself with shared state.
Outcome call(Host& host, std::string_view name, std::string_view args_json) {
  Outcome o;
  auto args = json::parse(args_json);
  EXPECT_TRUE(args.ok()) << args_json;
  o.handled = handle(host, name, Payload::json(std::move(args).value()), [&o](Reply r) {
    // Counted rather than flagged, so that a command answering twice is noticed.
    ++o.replies;
    o.reply = std::move(r);
  });
  return o;
}

// The text is taken as finished JSON, so a string result needs its own quotes, as in
// ok("\"topics\""). err differs: it takes plain text and does the quoting itself.
Reply ok(std::string json) { return Reply{true, std::move(json)}; }
Reply err(const std::string& text) { return Reply{false, json_string(text)}; }

std::string invalid_args(const std::string& key, const std::string& cmd, const std::string& reason) {
  return "invalid args `" + key + "` for command `" + cmd + "`: " + reason;
}
// Nests one message in the other and so names key and command twice: for chapter and getChapter it
// gives "invalid args `chapter` for command `getChapter`: command getChapter missing required key
// chapter".
std::string missing_key(const std::string& key, const std::string& cmd) {
  return invalid_args(key, cmd, "command " + cmd + " missing required key " + key);
}
// These three are only the tails of messages; a test puts the command name and a space in front,
// as in "getBooks needs the content database reader, which is not in this build".
const std::string STORE_MISSING = "needs the annotations store, which is not in this build";
const std::string CONTENT_MISSING = "needs the content database reader, which is not in this build";
const std::string BOTH_MISSING = "needs the content database reader and the annotations store, which is not in this build";

// The commands that work through the host alone and so answer without a core. A new command of
// that sort must be added here, or the state test will expect a refusal from it.
const std::set<std::string_view> SHELL_COMMANDS = {"menuEnabledSet", "menuShortcutsSet", "setBackConsumable",
                                                   "openWindow"};

}  // namespace

// The 50 names are the 41 in the table of missing parts, searchVerses, four commands that need no
// part and the four shell commands. Adding or removing a command means changing the number here.
TEST(CommandNames, FiftyExactNamesAndNothingElse) {
  FakeHost host;
  host.core = std::make_shared<OstraneCore>("/tmp");
  // Goes through a set so that a name listed twice lowers the count instead of hiding a missing
  // one.
  std::set<std::string_view> unique(command_names().begin(), command_names().end());
  EXPECT_EQ(unique.size(), 50u);
  for (auto name : command_names()) {
    // The bounds are the real extremes: getPref has 7 letters and setBookmarkGroupMember has 22.
    EXPECT_GE(name.size(), 7u);
    EXPECT_LE(name.size(), 22u);
    // Empty arguments are enough, since a refusal is a reply too; what counts is that the name is
    // known and answered exactly once.
    auto o = call(host, name, "{}");
    EXPECT_TRUE(o.handled) << name;
    EXPECT_EQ(o.replies, 1) << name;
  }
  // Near misses: lookup must be exact in case, length and trailing space. An unknown name gets no
  // reply at all, only false, so the caller has to deal with it.
  for (const char* name : {"getChapters", "GetBooks", "getbooks", "", "getBooks ", "menu"}) {
    auto o = call(host, name, "{}");
    EXPECT_FALSE(o.handled) << name;
    EXPECT_EQ(o.replies, 0) << name;
  }
}

TEST(CommandState, WithoutStateEveryEngineCommandIsRefusedAndShellCommandsStillWork) {
  FakeHost host;  // no state managed
  for (auto name : command_names()) {
    if (SHELL_COMMANDS.count(name)) continue;
    // Most commands do not take these arguments, yet the reply is about the state. That shows the
    // state is looked at before any argument is read.
    auto o = call(host, name, R"({"book":1,"chapter":1})");
    EXPECT_EQ(o.reply, err("state not managed for field `state` on command `" + std::string(name) +
                           "`. You must call `.manage()` before using this command"))
        << name;
  }
  EXPECT_EQ(call(host, "menuEnabledSet", R"({"enabled":{"copy":true,"paste":false}})").reply, ok("null"));
  EXPECT_EQ(host.enabled_calls.back(), (std::map<std::string, bool>{{"copy", true}, {"paste", false}}));
  EXPECT_EQ(call(host, "menuShortcutsSet", R"({"overrides":{"find":"Ctrl+F"}})").reply, ok("null"));
  EXPECT_EQ(host.shortcut_calls.back(), (std::map<std::string, std::string>{{"find", "Ctrl+F"}}));
  EXPECT_EQ(call(host, "setBackConsumable", R"({"consumable":true})").reply, ok("null"));
  // openWindow answers from a spawned task; the reply is already here because the host runs tasks
  // inline.
  EXPECT_EQ(call(host, "openWindow", R"({"request":{"kind":"topics"}})").reply, ok("\"topics\""));
}

TEST(CommandArgs, RefusalsNameTheFirstFailingArgumentInTableOrder) {
  FakeHost host;
  host.core = std::make_shared<OstraneCore>("/tmp");
  struct Case { const char* cmd; const char* args; std::string want; };
  // Most of the refused integers lie one past a limit: 65536 for u16, 2147483648 for i32,
  // 4294967296 for u32 and 9223372036854775808 for i64. A float is refused even when whole, as
  // 43.0 is. With "{}" getChapter complains of book and not of chapter, because arguments are read
  // in a fixed order and reading stops at the first failure. The searchVerses case without book
  // complains of wholeWords, as book may be absent.
  const Case cases[] = {
      {"getChapter", R"({"book":43})", missing_key("chapter", "getChapter")},
      {"getChapter", "{}", missing_key("book", "getChapter")},
      {"getChapter", R"({"chapter":3})", missing_key("book", "getChapter")},
      {"getChapter", R"({"book":300,"chapter":3})",
       invalid_args("book", "getChapter", "invalid value: integer `300`, expected u8")},
      {"getChapter", R"({"book":-1,"chapter":3})",
       invalid_args("book", "getChapter", "invalid value: integer `-1`, expected u8")},
      {"getChapter", R"({"book":43,"chapter":65536})",
       invalid_args("chapter", "getChapter", "invalid value: integer `65536`, expected u16")},
      {"getChapter", R"({"book":43.0,"chapter":3})",
       invalid_args("book", "getChapter", "invalid type: floating point `43.0`, expected u8")},
      {"getChapter", R"({"book":null,"chapter":3})", invalid_args("book", "getChapter", "invalid type: null, expected u8")},
      {"requestGoToVerse", R"({"verseId":2147483648})",
       invalid_args("verseId", "requestGoToVerse", "invalid value: integer `2147483648`, expected i32")},
      {"getCrossRefs", R"({"blockId":9223372036854775808})",
       invalid_args("blockId", "getCrossRefs", "invalid value: integer `9223372036854775808`, expected i64")},
      {"searchTopics", R"({"q":"x","limit":4294967296})",
       invalid_args("limit", "searchTopics", "invalid value: integer `4294967296`, expected u32")},
      {"searchVerses", R"({"q":"love","sort":"Relevance","offset":0,"limit":5,"wholeWords":false})",
       invalid_args("sort", "searchVerses", "unknown variant `Relevance`, expected `canonical` or `relevance`")},
      {"searchVerses", R"({"q":"love","sort":"relevance","offset":0,"limit":5,"book":"John","wholeWords":false})",
       invalid_args("book", "searchVerses", "invalid type: string \"John\", expected u8")},
      {"searchVerses", R"({"q":"love","sort":"relevance","offset":0,"limit":5})", missing_key("wholeWords", "searchVerses")},
      {"parseReference", R"({"input":5})", invalid_args("input", "parseReference", "invalid type: integer `5`, expected a string")},
      {"formatChapter", R"({"book":43,"chapter":3,"style":"long"})",
       invalid_args("style", "formatChapter", "unknown variant `long`, expected one of `full`, `short`, `compact`")},
      {"setHighlight", R"({"args":{"startVerseId":43003016,"endVerseId":43003017}})",
       invalid_args("args", "setHighlight", "missing field `color`")},
      {"setBookmark", R"({"args":{"verseId":1,"label":null,"on":true}})",
       invalid_args("args", "setBookmark", "invalid type: null, expected a string")},
      {"exportMarkdown", R"({"path":"/tmp/x.md"})", missing_key("currentBook", "exportMarkdown")},
      {"setSyncFolder", R"({"path":7})", invalid_args("path", "setSyncFolder", "invalid type: integer `7`, expected a string")},
      {"menuEnabledSet", R"({"enabled":[true]})", invalid_args("enabled", "menuEnabledSet", "invalid type: sequence, expected a map")},
      {"menuEnabledSet", R"({"enabled":{"copy":1}})",
       invalid_args("enabled", "menuEnabledSet", "invalid type: integer `1`, expected a boolean")},
      {"menuShortcutsSet", "{}", missing_key("overrides", "menuShortcutsSet")},
      {"setBackConsumable", R"({"consumable":"yes"})",
       invalid_args("consumable", "setBackConsumable", "invalid type: string \"yes\", expected a boolean")},
      {"openWindow", R"({"request":{}})", invalid_args("request", "openWindow", "missing field `kind`")},
      {"openWindow", R"({"request":[]})",
       invalid_args("request", "openWindow", "invalid length 0, expected struct WindowRequest with 3 elements")},
  };
  for (const auto& c : cases) {
    auto o = call(host, c.cmd, c.args);
    // The core has no parts here, so seeing the argument's message also shows that arguments are
    // read before parts are checked.
    EXPECT_EQ(o.reply, err(c.want)) << c.cmd << " " << c.args;
  }
  EXPECT_TRUE(host.opened.empty());  // no refused request reached the window code
}

TEST(CommandArgs, ABytesPayloadFailsAtTheFirstArgument) {
  FakeHost host;
  host.core = std::make_shared<OstraneCore>("/tmp");
  Reply got;
  // True means only that the name was known; the refusal itself comes through the callback. The
  // variable got is reused below without a reset, which works because each call expects a
  // different text.
  ASSERT_TRUE(handle(host, "getChapter", Payload::raw_bytes(), [&](Reply r) { got = r; }));
  EXPECT_EQ(got, err(invalid_args("book", "getChapter",
                                  "command getChapter expected a value for key book but the IPC call used a bytes payload")));
  // Optional arguments are no exception.
  ASSERT_TRUE(handle(host, "setSyncFolder", Payload::raw_bytes(), [&](Reply r) { got = r; }));
  // An absent path is fine in a JSON payload and means forgetting the folder, but a bytes payload
  // has no keys to be absent from, so it is an error even here.
  EXPECT_EQ(got, err(invalid_args("path", "setSyncFolder",
                                  "command setSyncFolder expected a value for key path but the IPC call used a bytes payload")));
  // A command without arguments reads nothing, so the payload does not matter.
  ASSERT_TRUE(handle(host, "getBooks", Payload::raw_bytes(), [&](Reply r) { got = r; }));
  // Getting as far as the missing part shows that the payload was never looked at.
  EXPECT_EQ(got, err("getBooks " + CONTENT_MISSING));
}

TEST(CommandArgs, OptionalArgumentsAbsentOrNullAndExtraKeysAreFine) {
  FakeHost host;
  host.core = std::make_shared<OstraneCore>("/tmp");
  // The sort may be a bare string or an object with the variant as its one key and null as its
  // value. A null book counts as absent, and the unknown key x is ignored whatever it holds.
  const char* search_args[] = {
      R"({"q":"love","sort":"canonical","offset":0,"limit":5,"wholeWords":true})",
      R"({"q":"love","sort":{"relevance":null},"offset":0,"limit":5,"book":null,"wholeWords":true})",
      R"({"q":"love","sort":"canonical","offset":0,"limit":5,"book":43,"wholeWords":true,"x":[{}]})",
  };
  for (const char* a : search_args) EXPECT_EQ(call(host, "searchVerses", a).reply, err("searchVerses " + CONTENT_MISSING)) << a;
  // Null and absent both skip the path checks in setSyncFolder, so the refusal comes from the core
  // call that would clear the folder.
  EXPECT_EQ(call(host, "setSyncFolder", R"({"path":null})").reply, err("setSyncFolder " + STORE_MISSING));
  EXPECT_EQ(call(host, "setSyncFolder", "{}").reply, err("setSyncFolder " + STORE_MISSING));
  EXPECT_EQ(call(host, "getChapter", R"({"book":43,"chapter":3,"x":1})").reply, err("getChapter " + CONTENT_MISSING));
  // A payload that is no object has no keys.
  EXPECT_EQ(call(host, "getChapter", "[43,3]").reply, err(missing_key("book", "getChapter")));
  // A key given twice at the top: the last one counts.
  EXPECT_EQ(call(host, "formatChapter", R"({"book":1,"chapter":1,"style":"full","book":43})").reply, ok("\"John 1\""));
}

// The arguments in the table are well formed, so the only thing left to refuse is the part. A
// command given the wrong part, or checking its path before its part, fails here.
TEST(CommandAnswers, WithoutPartsEachCommandNamesItsPart) {
  FakeHost host;
  host.core = std::make_shared<OstraneCore>("/tmp");
  struct Case { const char* cmd; const char* args; const std::string* missing; };
  // The export, import and sync folder paths were never returned by a dialog, yet the reply names
  // the part: refuse_path checks parts before it asks whether the path was chosen.
  const Case cases[] = {
      {"getBooks", "{}", &CONTENT_MISSING},
      {"getChapter", R"({"book":43,"chapter":3})", &CONTENT_MISSING},
      {"getFootnotes", R"({"book":43,"chapter":3})", &CONTENT_MISSING},
      {"getCrossRefs", R"({"blockId":1})", &CONTENT_MISSING},
      {"getOutline", R"({"book":43})", &CONTENT_MISSING},
      {"getPassage", R"({"range":{"startVerseId":43003016,"endVerseId":43003018}})", &CONTENT_MISSING},
      {"quickSearch", R"({"q":"love"})", &BOTH_MISSING},
      {"listTopicLetters", "{}", &CONTENT_MISSING},
      {"listTopicRoots", R"({"letter":"A"})", &CONTENT_MISSING},
      {"listTopicSections", R"({"topicId":1})", &CONTENT_MISSING},
      {"getTopic", R"({"topicId":1})", &CONTENT_MISSING},
      {"getTopicsForVerse", R"({"verseId":43003016})", &CONTENT_MISSING},
      {"searchTopics", R"({"q":"faith","limit":5})", &CONTENT_MISSING},
      {"listHighlights", R"({"range":[43003016,43003018]})", &STORE_MISSING},
      {"listAllHighlights", "{}", &STORE_MISSING},
      {"setHighlight", R"({"args":{"startVerseId":43003016,"endVerseId":43003016,"color":"amber"}})", &BOTH_MISSING},
      {"clearHighlight", R"({"range":[43003016,43003018]})", &STORE_MISSING},
      {"listNotes", R"({"range":[43003016,43003018]})", &STORE_MISSING},
      {"listAllNotes", "{}", &STORE_MISSING},
      {"upsertNote", R"({"args":{"target":{"scope":"book","book":43},"body":{"kind":"text","text":"Hi"}}})", &BOTH_MISSING},
      {"deleteNote", R"({"id":"n1"})", &STORE_MISSING},
      {"listBookmarks", "{}", &BOTH_MISSING},
      {"setBookmark", R"({"args":{"verseId":43003016,"label":"","on":true}})", &BOTH_MISSING},
      {"listBookmarkGroups", "{}", &STORE_MISSING},
      {"setBookmarkGroup", R"({"args":{"name":"Psalms","delete":false}})", &STORE_MISSING},
      {"setBookmarkGroupMember", R"({"args":{"groupId":"g","bookmarkId":"b","on":true}})", &STORE_MISSING},
      {"moveBookmarkInGroup", R"({"args":["g","b",null]})", &STORE_MISSING},
      {"getPosition", R"({"scope":"reader"})", &STORE_MISSING},
      {"setPosition", R"({"args":{"scope":"reader","verseId":43003016}})", &STORE_MISSING},
      {"takeContinueOffer", "{}", &STORE_MISSING},
      {"recordVisit", R"({"verseId":43003016})", &STORE_MISSING},
      {"listRecentPassages", "{}", &STORE_MISSING},
      {"getPref", R"({"key":"theme"})", &STORE_MISSING},
      {"setPref", R"({"args":{"key":"theme","value":"dark"}})", &STORE_MISSING},
      {"exportAnnotations", R"({"path":"/tmp/a.json"})", &BOTH_MISSING},
      {"importAnnotations", R"({"path":"/tmp/a.json"})", &BOTH_MISSING},
      {"exportMarkdown", R"({"path":"/tmp/a.md","currentBook":false})", &BOTH_MISSING},
      {"setSyncFolder", R"({"path":"/tmp"})", &STORE_MISSING},
      {"getSyncStatus", "{}", &STORE_MISSING},
      {"getContentMeta", "{}", &CONTENT_MISSING},
      {"getCredits", "{}", &CONTENT_MISSING},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(call(host, c.cmd, c.args).reply, err(std::string(c.cmd) + " " + *c.missing)) << c.cmd;
  }
}

TEST(CommandAnswers, PartFreeCommandsAnswerWithoutParts) {
  FakeHost host;
  host.core = std::make_shared<OstraneCore>("/tmp");
  // Subscribed before the first call, so an event sent by any of the calls below would be waiting
  // in the receiver.
  auto rx = host.core->subscribe();
  EXPECT_EQ(call(host, "parseReference", R"({"input":"John 3:16"})").reply,
            ok(R"({"status":"exact","value":{"range":{"start":43003016,"end":43003016},"clamped":false}})"));
  EXPECT_EQ(call(host, "parseReference", R"({"input":"hello"})").reply, ok("null"));
  // Verse ids read as book, chapter and verse: 43003016 is book 43, chapter 3, verse 16. The end
  // shares book and chapter with the start, so only its verse 18 is written, after an en dash that
  // goes into the JSON unescaped.
  EXPECT_EQ(call(host, "formatReference", R"({"range":{"startVerseId":43003016,"endVerseId":43003018},"style":"full"})").reply,
            ok("\"John 3:16\u201318\""));
  // Ranges may also be given as a two-element array. The first verse of book 44 follows directly
  // on John 21:25, but a range may not cross books even by one verse.
  EXPECT_EQ(call(host, "formatReference", R"({"range":[43021025,44001001],"style":"short"})").reply,
            err("invalid reference: a range may not span books: 43021025..44001001"));
  EXPECT_EQ(call(host, "formatChapter", R"({"book":19,"chapter":117,"style":"full"})").reply, ok("\"Psalm 117\""));
  // 67 fits a u8, so the argument is accepted; a book that does not exist gives null and not an
  // error.
  EXPECT_EQ(call(host, "formatChapter", R"({"book":67,"chapter":1,"style":"full"})").reply, ok("null"));
  // The range is checked before the part: a backwards range is the range's error.
  EXPECT_EQ(call(host, "getPassage", R"({"range":{"startVerseId":43003018,"endVerseId":43003016}})").reply,
            err("invalid reference: range runs backwards: 43003018..43003016"));

  // Shows that parsing and formatting publish nothing, so the event read below can only come from
  // requestGoToVerse.
  EXPECT_EQ(rx.try_recv(), std::nullopt);
  EXPECT_EQ(call(host, "requestGoToVerse", R"({"verseId":43003016})").reply, ok("null"));
  EXPECT_EQ(rx.try_recv(), OstraneEvent(events::GoToVerse{43003016}));
}

TEST(CommandOpenWindow, RunsAsATaskAndAnswersLater) {
  FakeHost host;
  host.run_tasks_inline = false;
  // Shared with the callback because the reply comes after handle has returned; the task keeps its
  // own hold on it.
  auto o = std::make_shared<Outcome>();
  ASSERT_TRUE(handle(host, "openWindow", Payload::json(*json::parse(R"({"request":{"kind":"passage"}})")),
                     [o](Reply r) { ++o->replies; o->reply = std::move(r); }));
  EXPECT_EQ(o->replies, 0);  // handled at once, answered by the task
  ASSERT_EQ(host.tasks.size(), 1u);
  // Runs the queued task by hand, as a real host would do later on its own terms.
  host.tasks.front()();
  EXPECT_EQ(o->replies, 1);
  EXPECT_EQ(o->reply, err("invalid reference: that window cannot be opened"));
  ASSERT_EQ(host.opened.size(), 1u);
  // A request without ref and title carries an empty ref but no title at all; the two defaults
  // differ.
  EXPECT_EQ(host.opened[0], (windows::WindowRequest{"passage", "", std::nullopt}));
}

TEST(WindowRequestReader, FormsAndRefusals) {
  // An empty want marks a case that must be refused, and only then is message compared; otherwise
  // message is null and unused.
  struct Case { const char* json; std::optional<windows::WindowRequest> want; const char* message; };
  // An object may give its fields in any order with extras ignored, while an array goes by
  // position and may stop after the kind. A null title means no title, but a null ref is refused
  // although ref may be left out. A repeated kind is an error here, unlike a repeated key at the
  // top level of the arguments, where the last one counts.
  const Case cases[] = {
      {R"({"kind":"topics"})", windows::WindowRequest{"topics", "", std::nullopt}, nullptr},
      {R"({"kind":"passage","ref":"Jn 3:16","title":null,"x":1})", windows::WindowRequest{"passage", "Jn 3:16", std::nullopt}, nullptr},
      {R"({"title":"T","kind":"passage","ref":"Ps 23"})", windows::WindowRequest{"passage", "Ps 23", "T"}, nullptr},
      {R"(["topics"])", windows::WindowRequest{"topics", "", std::nullopt}, nullptr},
      {R"(["passage","Ps 1"])", windows::WindowRequest{"passage", "Ps 1", std::nullopt}, nullptr},
      {R"(["passage","Ps 1","Title"])", windows::WindowRequest{"passage", "Ps 1", "Title"}, nullptr},
      {R"({})", std::nullopt, "missing field `kind`"},
      {R"({"kind":"passage","ref":null})", std::nullopt, "invalid type: null, expected a string"},
      {R"({"kind":"passage","ref":3})", std::nullopt, "invalid type: integer `3`, expected a string"},
      {R"({"kind":"passage","title":false})", std::nullopt, "invalid type: boolean `false`, expected a string"},
      {R"({"kind":"a","kind":"b"})", std::nullopt, "duplicate field `kind`"},
      {R"([])", std::nullopt, "invalid length 0, expected struct WindowRequest with 3 elements"},
      {R"(["a","b","c","d"])", std::nullopt, "invalid length 4, expected struct WindowRequest with 3 elements"},
      {R"([null])", std::nullopt, "invalid type: null, expected a string"},
      {R"("topics")", std::nullopt, "invalid type: string \"topics\", expected struct WindowRequest"},
  };
  for (const auto& c : cases) {
    auto v = json::parse(c.json);
    // The text must parse even in the refused cases, so that the refusal comes from the request
    // reader and not from the JSON parser.
    ASSERT_TRUE(v.ok()) << c.json;
    auto r = windows::read_window_request(*v);
    if (c.want) {
      // Asserts instead of expecting, because the next line reads the value, which a failed result
      // does not have.
      ASSERT_TRUE(r.ok()) << c.json << ": " << r.error().message();
      EXPECT_EQ(*r, *c.want) << c.json;
    } else {
      ASSERT_FALSE(r.ok()) << c.json;
      EXPECT_EQ(r.error().detail(), c.message) << c.json;
    }
  }
}

TEST(CommandEnvelope, RejectionsAreJsonStringsOfValidUtf8) {
  EXPECT_EQ(json_string("a \"b\"\n"), "\"a \\\"b\\\"\\n\"");
  // The byte ff can never occur in UTF-8, so it is replaced by U+FFFD, the three bytes ef bf bd.
  // Paths may hold such bytes, and the reply must still be valid JSON.
  EXPECT_EQ(json_string("/tmp/\xff"), "\"/tmp/\xef\xbf\xbd\"");
  // c3 opens a two-byte character but a colon follows. Only the broken byte is replaced; the colon
  // must survive.
  EXPECT_EQ(CommandError{Error::io("/tmp/\xc3: No such file")}.to_json(), "\"I/O error: /tmp/\xef\xbf\xbd: No such file\"");
  security_scope::PlatformScope scope;
  EXPECT_EQ(scope.token_for("/home/bo/sync"), std::nullopt);
}
