// The sync and export commands over a real store and a small content table, with the events
// that follow; and the facade operations the sync loop calls.
#include <gtest/gtest.h>

#include "../../../../core/tests/facade_fixture.hpp"

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <tuple>

#include "commands/bridge.hpp"
#include "inline_host.hpp"
#include "facade/test_parts.hpp"
#include "json/json.hpp"
#include "user/kv.hpp"
#include "user/store.hpp"

using namespace ostrane;
using namespace ostrane::commands;
namespace fs = std::filesystem;

namespace {

// A file that cannot be opened gives the empty text, so a missing export shows up as a failed
// comparison and not as an exception.
std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Each test gets its own data folder, core, one-verse store and event receiver, so nothing carries
// over from one test to the next. The commands go through the inline host, while the facade calls
// go straight to host.core; both reach the same store.
class SyncCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (fs::temp_directory_path() / "ostrane-synccmd-XXXXXX").string();
    // mkdtemp writes the chosen name over the X characters, so it needs the mutable buffer, and
    // dir can only be taken from it afterwards.
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    dir = tmpl;
    host.core = std::make_shared<OstraneCore>(dir);
    // The store's clock is a lambda reading ms, so the times it records come from the fixture and
    // not from the system.
    store = facade_test::attach_one_verse_and_store(*host.core, dir, [this] { return ms.load(); });
    ASSERT_NE(store, nullptr);
    events.emplace(host.core->subscribe());
    // Beside the data folder: a sync folder may not lie inside it.
    shared = dir.string() + "-shared";
    fs::create_directory(shared);
  }
  void TearDown() override {
    // The host lets go of the core before the folders go. The error_code overloads keep a failed
    // removal from throwing out of the teardown.
    host.core.reset();
    std::error_code ec;
    fs::remove_all(dir, ec);
    fs::remove_all(shared, ec);
  }
  using Use = security_scope::PathUse;
  Reply call(std::string_view name, std::string_view args) { return bridge_test::call(host, name, args); }
  // Counts the annotation changes since the previous call and empties the receiver as it goes, so
  // a second call straight after gives 0. Events of other kinds are taken off and dropped too.
  // Each change seen here must carry an empty verse list.
  int changes() {
    int n = 0;
    while (auto e = events->try_recv())
      if (auto* c = std::get_if<events::AnnotationsChanged>(&*e)) {
        EXPECT_TRUE(c->verse_ids.empty());
        ++n;
      }
    return n;
  }
  // Adds the quotes but escapes nothing, so it suits only paths without quotes, backslashes or
  // control characters.
  std::string quoted(const fs::path& p) { return "\"" + p.string() + "\""; }

  fs::path dir, shared;
  std::atomic<std::int64_t> ms{5'000};
  bridge_test::InlineHost host;
  std::shared_ptr<user::Store> store;
  std::optional<events::EventReceiver> events;
};

const std::string kPeer = "0190f3a2-0000-7000-8000-00000000beef";

// An export from another device holding one highlight, on John 3:16. Its quote is only the start
// of the verse and its content version is "x", so the import has to place it against the text of
// this store.
std::string peer_text() {
  return R"({"format":"ostrane-annotations","version":1,"exportedAt":4000,"device":{"id":")" + kPeer +
         R"(","name":"Phone"},"contentVersion":"x","highlights":[{"id":"h1","anchor":{"verseId":43003016,)"
         R"("quote":"For God","contentSha256":"s"},"color":"amber","createdAt":1,"updatedAt":2,"deviceId":")" +
         kPeer + R"(","contentVersion":"x"}]})";
}

}  // namespace

TEST_F(SyncCommands, ExportImportAndMarkdown) {
  const fs::path out = dir / "out.json";
  const fs::path in = dir / "phone.json";
  const fs::path md = dir / "out.md";
  // The grants stand in for the file dialogs: Save for what is written, Open for what is read.
  // nope.json is granted but never created, so its failure comes from reading the file and not
  // from the path check.
  for (const fs::path& p : {out, md}) host.grant(Use::Save, p);
  for (const fs::path& p : {in, dir / "junk.json", dir / "nope.json"}) host.grant(Use::Open, p);
  Reply exported = call("exportAnnotations", "{\"path\":" + quoted(out) + "}");
  ASSERT_TRUE(exported.ok) << exported.json;
  // The "bytes" value is compared with the size of the file on disk, which ties the reply to what
  // was really written.
  EXPECT_EQ(exported.json, "{\"path\":" + quoted(out) + ",\"highlights\":0,\"notes\":0,\"bookmarks\":0,\"bytes\":" +
                               std::to_string(slurp(out).size()) + "}");
  EXPECT_EQ(changes(), 0);

  std::ofstream(in) << peer_text();
  Reply imported = call("importAnnotations", "{\"path\":" + quoted(in) + "}");
  ASSERT_TRUE(imported.ok) << imported.json;
  EXPECT_EQ(imported.json,
            "{\"filesRead\":1,\"filesRejected\":[],\"highlightsAdded\":1,\"highlightsUpdated\":0,\"notesAdded\":0,"
            "\"notesUpdated\":0,\"bookmarksAdded\":0,\"bookmarksUpdated\":0,\"recordsDropped\":[],"
            "\"noteConflictsRecorded\":0,\"clockWarnings\":[]}");
  // One import gives one event. The call also empties the receiver, so the later checks for 0
  // start clean.
  EXPECT_EQ(changes(), 1);
  // Written against other text: re-anchored through the content reader on the way in.
  EXPECT_EQ(store->list_all_highlights()->size(), 1u);

  // A file that opens but does not parse is not a failed command: the reply is ok, the file is
  // listed under filesRejected, and no change is announced.
  const fs::path junk = dir / "junk.json";
  std::ofstream(junk) << "not an annotations file";
  Reply rejected = call("importAnnotations", "{\"path\":" + quoted(junk) + "}");
  ASSERT_TRUE(rejected.ok) << rejected.json;
  EXPECT_NE(rejected.json.find("\"filesRejected\":[{"), std::string::npos) << rejected.json;
  EXPECT_EQ(changes(), 0);

  // A file that cannot be opened fails the whole command, unlike the junk file above.
  Reply missing = call("importAnnotations", "{\"path\":" + quoted(dir / "nope.json") + "}");
  EXPECT_EQ(missing, (Reply{false, "\"I/O error: No such file or directory\""}));
  EXPECT_EQ(changes(), 0);

  Reply markdown = call("exportMarkdown", "{\"path\":" + quoted(md) + ",\"currentBook\":false}");
  ASSERT_TRUE(markdown.ok) << markdown.json;
  // The quoted line is the store's full verse, not the shorter "For God" that the imported file
  // carried.
  EXPECT_NE(slurp(md).find("## John 3:16\n\n> For God so loved the world\n\n- Highlight: amber"), std::string::npos);
  // This test never opens a chapter, so there is no current book to export.
  Reply no_place = call("exportMarkdown", "{\"path\":" + quoted(md) + ",\"currentBook\":true}");
  EXPECT_EQ(no_place, (Reply{false, "\"no such record: a reading place — open a chapter, then export its book\""}));
}

TEST_F(SyncCommands, FolderStatusAndTheSyncLoopOperations) {
  // Both paths are granted so that the refusal of the absent folder comes from the engine. It
  // travels as an ok reply with the status "refused", not as a command error.
  host.grant(Use::Folder, shared / "absent");
  host.grant(Use::Folder, shared);
  Reply refused = call("setSyncFolder", "{\"path\":" + quoted(shared / "absent") + "}");
  EXPECT_EQ(refused, (Reply{true, "{\"status\":\"refused\",\"value\":{\"reason\":\"" + (shared / "absent").string() +
                                      " does not exist\"}}"}));
  Reply chosen = call("setSyncFolder", "{\"path\":" + quoted(shared) + "}");
  EXPECT_EQ(chosen, (Reply{true, "{\"status\":\"ok\",\"value\":{\"path\":" + quoted(shared) + "}}"}));

  std::ofstream(shared / (kPeer + ".ostrane-annotations.json")) << peer_text();
  // The peer's file has not been read yet, so an import is due; after sync_now has taken it in,
  // the same question answers false.
  EXPECT_EQ(*host.core->import_due(), true);
  auto report = host.core->sync_now();
  ASSERT_TRUE(report.ok()) << report.error().message();
  ASSERT_TRUE(*report);
  EXPECT_EQ((*report)->highlights_added, 1u);
  EXPECT_EQ(changes(), 1);
  EXPECT_EQ(*host.core->import_due(), false);
  // A sync works both ways: besides reading the peer it writes this device's own file, named by
  // the store's device id.
  EXPECT_TRUE(fs::exists(shared / (store->device_id() + ".ostrane-annotations.json")));

  Reply status = call("getSyncStatus", "{}");
  ASSERT_TRUE(status.ok) << status.json;
  // exportedAt comes from the peer's file, and importedAt is the fixture clock's 5000.
  EXPECT_NE(status.json.find("\"peers\":[{\"deviceId\":\"" + kPeer +
                             "\",\"deviceName\":\"Phone\",\"exportedAt\":4000,\"importedAt\":5000}]"),
            std::string::npos)
      << status.json;

  // The loop's own operations.
  store->pending_change_at.store(1'000'000);
  // A change pending since 1'000'000 becomes due 2000 ms later: at 1'001'999 only 1999 ms have
  // passed, at 1'002'000 exactly 2000.
  EXPECT_FALSE(*host.core->sync_due(1'001'999));
  EXPECT_TRUE(*host.core->sync_due(1'002'000));
  // Zero means that no change is waiting, so even a much later time is not due.
  store->pending_change_at.store(0);
  EXPECT_FALSE(*host.core->sync_due(9'000'000));
  EXPECT_EQ(*host.core->sync_bookmark(), std::nullopt);
  // An empty stored bookmark reads the same as one that was never stored.
  ASSERT_TRUE(user::kv::set_kv(*store, "sync_bookmark", "").ok());
  EXPECT_EQ(*host.core->sync_bookmark(), std::nullopt);
  ASSERT_TRUE(user::kv::set_kv(*store, "sync_bookmark", "tok").ok());
  EXPECT_EQ(*host.core->sync_bookmark(), "tok");
  ASSERT_TRUE(host.core->set_sync_error("I/O error: gone").ok());
  EXPECT_EQ(user::kv::get_kv(*store, "sync_last_error"), "I/O error: gone");
  // Clearing the error removes the key, so it reads back as nothing and not as empty text.
  ASSERT_TRUE(host.core->set_sync_error(std::nullopt).ok());
  EXPECT_EQ(user::kv::get_kv(*store, "sync_last_error"), std::nullopt);

  Reply off = call("setSyncFolder", "{\"path\":null}");
  EXPECT_EQ(off, (Reply{true, "{\"status\":\"ok\",\"value\":{\"path\":\"\"}}"}));
  // Without a folder a sync succeeds with no report, which is different from an error.
  auto none = host.core->sync_now();
  ASSERT_TRUE(none.ok());
  EXPECT_EQ(*none, std::nullopt);
  EXPECT_EQ(changes(), 0);
}

// Each command takes only an absolute path the sending window's own dialog returned for that
// use; anything else is refused before the engine sees it.
TEST_F(SyncCommands, PathsOnlyFromTheSameWindowsDialogForTheirUse) {
  const std::string out = (dir / "made-up.json").string();
  const std::string folder = shared.string();
  // The file is a valid export, so an import that got past the check would add a highlight and
  // break the count below.
  std::ofstream(dir / "phone.json") << peer_text();
  const std::string in = (dir / "phone.json").string();
  const auto save = [](const std::string& p) {
    return "Ostrane writes an export only to a file chosen in this window's Save dialog, and " + p +
           " was not chosen there.";
  };
  const auto open = [](const std::string& p) {
    return "Ostrane imports only a file chosen in this window's Open dialog, and " + p + " was not chosen there.";
  };
  const auto sync = [](const std::string& p) {
    return "Ostrane syncs only with a folder chosen in this window's folder dialog, and " + p +
           " was not chosen there.";
  };
  // Every case that has a grant misses a valid request in one respect: window, use, a relative
  // path, or the exact spelling of the path.
  struct Case {
    const char* what;
    std::optional<std::tuple<std::string, Use, std::string>> granted;  // window, use, path
    std::string cmd, args, refusal;
  };
  const Case cases[] = {
      {"nothing chosen", std::nullopt, "exportAnnotations", "{\"path\":" + quoted(out) + "}", save(out)},
      {"chosen in another window", std::tuple{"topics", Use::Save, out}, "exportAnnotations",
       "{\"path\":" + quoted(out) + "}", save(out)},
      {"chosen to open, not to save", std::tuple{"main", Use::Open, out}, "exportMarkdown",
       "{\"path\":" + quoted(out) + ",\"currentBook\":false}", save(out)},
      {"a relative path", std::tuple{"main", Use::Save, "made-up.json"}, "exportAnnotations",
       R"({"path":"made-up.json"})", save("made-up.json")},
      {"chosen to save, not to open", std::tuple{"main", Use::Save, in}, "importAnnotations",
       "{\"path\":" + quoted(in) + "}", open(in)},
      {"a file chosen, not a folder", std::tuple{"main", Use::Open, folder}, "setSyncFolder",
       "{\"path\":" + quoted(folder) + "}", sync(folder)},
      {"the same path with a slash more", std::tuple{"main", Use::Folder, folder}, "setSyncFolder",
       "{\"path\":" + quoted(folder + "/") + "}", sync(folder + "/")},
  };
  for (const Case& c : cases) {
    // Grants from the previous case would otherwise still count for this one.
    host.granted.clear();
    // The tuple runs window, use, path, while grant takes use, path, window.
    if (c.granted) host.grant(std::get<1>(*c.granted), std::get<2>(*c.granted), std::get<0>(*c.granted));
    EXPECT_EQ(call(c.cmd, c.args), (Reply{false, json_string(c.refusal)})) << c.what;
  }
  // The refusals must also have left no trace: no file written, no highlight added, no folder in
  // the status and no event.
  EXPECT_FALSE(fs::exists(out));
  EXPECT_EQ(store->list_all_highlights()->size(), 0u);
  EXPECT_EQ(call("getSyncStatus", "{}").json.find(folder), std::string::npos);
  EXPECT_EQ(changes(), 0);
  // Forgetting the folder names no path, so no dialog is asked about.
  host.granted.clear();
  EXPECT_TRUE(call("setSyncFolder", R"({"path":null})").ok);
}

// This core has no store or content reader attached. Each operation must answer with an error that
// gives its own name and the parts it needs; export and sync need both parts, the others only the
// store.
TEST(SyncFacadeParts, EachOperationNamesWhatItNeeds) {
  OstraneCore core{fs::temp_directory_path()};
  EXPECT_EQ(core.sync_due(0).error().message(), "syncDue needs the annotations store, which is not in this build");
  EXPECT_EQ(core.export_annotations("x").error().message(),
            "exportAnnotations needs the content database reader and the annotations store, which is not in this build");
  EXPECT_EQ(core.import_due().error().message(), "importDue needs the annotations store, which is not in this build");
  EXPECT_EQ(core.sync_bookmark().error().message(),
            "syncBookmark needs the annotations store, which is not in this build");
  EXPECT_EQ(core.set_sync_error(std::nullopt).error().message(),
            "setSyncError needs the annotations store, which is not in this build");
  EXPECT_EQ(core.get_sync_status().error().message(),
            "getSyncStatus needs the annotations store, which is not in this build");
  EXPECT_EQ(core.sync_now().error().message(),
            "syncNow needs the content database reader and the annotations store, which is not in this build");
}
