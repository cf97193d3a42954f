// Which paths are the program's own: the data folder's files and web view folder and the content
// database, however the path reaches them.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

#include "store_fixture.hpp"
#include "sync/own_files.hpp"

using namespace ostrane;
using namespace ostrane::sync::own_files;
namespace fs = std::filesystem;

namespace {

// Gives each test a fresh folder tree with a data folder, a content folder and an unrelated one
// called elsewhere. Places holds the data folder and the path of the content database file.
class OwnFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    root = fs::path(dir.file(""));
    data = root / "data";
    fs::create_directories(data / "webview" / "LocalStorage");
    fs::create_directories(root / "content");
    fs::create_directories(root / "elsewhere");
    // The -wal and -shm companions are left out on purpose of this list, as a test relies on their
    // being refused before they exist.
    for (const char* f : {"ostrane.sqlite", "prefs.json", "content-verified.json"}) std::ofstream(data / f) << "x";
    std::ofstream(root / "content" / "bsb.sqlite") << "content";
    places = Places{data, root / "content" / "bsb.sqlite"};
  }
  store_test::TempDir dir;
  fs::path root, data;
  Places places;
};

TEST_F(OwnFiles, ExportTargetsThatAreOursAreRefusedHoweverNamed) {
  // Three ways to reach our files under another name. The hard link is the hardest: resolving its
  // path leads nowhere else, so it can be recognised only by being the same file as the database.
  fs::create_symlink(data / "ostrane.sqlite", root / "elsewhere" / "link.json");
  fs::create_symlink(data, root / "alias");
  fs::create_hard_link(root / "content" / "bsb.sqlite", root / "elsewhere" / "copy.sqlite");
  struct Case {
    fs::path target;
    bool ours;
  };
  // The allowed cases mark the borders. "webview-notes.json" merely begins like the web view
  // folder, "ostrane.sqlite" outside the data folder is just a name, and in the content folder
  // only the database itself is protected.
  const Case cases[] = {
      {data / "ostrane.sqlite", true},
      {data / "ostrane.sqlite-wal", true},  // not there yet: the name alone counts
      {data / "ostrane.sqlite-shm", true},
      {data / "prefs.json", true},
      {data / "content-verified.json", true},
      {data / "webview" / "LocalStorage" / "x.localstorage", true},
      {data / "webview", true},
      {root / "content" / "bsb.sqlite", true},
      {data / "webview" / ".." / "ostrane.sqlite", true},
      {root / "alias" / "prefs.json", true},
      {root / "elsewhere" / "link.json", true},
      {root / "elsewhere" / "copy.sqlite", true},
      {data / "notes.json", false},
      {data / "webview-notes.json", false},
      {root / "elsewhere" / "ostrane.sqlite", false},
      {root / "content" / "notes.md", false},
  };
  for (const Case& c : cases) {
    auto r = check_export_target(c.target, places);
    if (c.ours) {
      // The message quotes the path as the caller gave it, not the place it resolves to.
      ASSERT_FALSE(r.ok()) << c.target;
      EXPECT_EQ(r.error().message(),
                c.target.string() + " is one of Ostrane's own files, so an export will not write over it. Choose "
                                    "another name.");
    } else {
      EXPECT_TRUE(r.ok()) << c.target << ": " << r.error().message();
    }
  }
  // A folder that does not exist cannot be resolved, so nothing is written there.
  auto missing = check_export_target(root / "absent" / "x.json", places);
  // This is an Io error, not the refusal for an own file.
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error().kind(), Error::Kind::Io);
}

// Stricter than the export check: a sync folder is refused anywhere under the data folder or the
// folder of the content database, even in subfolders holding none of our files.
TEST_F(OwnFiles, SyncFolderMayNotBeOrLieInsideOurFolders) {
  fs::create_directories(data / "sub");
  fs::create_directories(root / "content" / "sub");
  fs::create_symlink(data, root / "alias");
  const std::string in_data = " is Ostrane's data folder or inside it. Choose a folder of its own for syncing.";
  const std::string in_content =
      " is the folder of Ostrane's content database or inside it. Choose a folder of its own for syncing.";
  struct Case {
    fs::path folder;
    std::optional<std::string> tail;
  };
  // The alias is a symlink to the data folder, so it must be resolved before comparing, though the
  // message still names the alias.
  const Case cases[] = {
      {data, in_data},
      {data / "sub", in_data},
      {data / "webview" / "LocalStorage", in_data},
      {root / "alias", in_data},
      {root / "content", in_content},
      {root / "content" / "sub", in_content},
      {root / "elsewhere", std::nullopt},
      {root, std::nullopt},  // holds the data folder, but our files are not in it
  };
  for (const Case& c : cases) {
    // The result is the complaint itself, and no value means that the folder may be used.
    const auto got = check_sync_folder(c.folder, places);
    if (c.tail) EXPECT_EQ(got, c.folder.string() + *c.tail) << c.folder;
    else EXPECT_EQ(got, std::nullopt) << c.folder;
  }
}

}  // namespace
