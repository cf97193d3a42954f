// The sync folder: checks, peer files, the fingerprint, the own file and the sync cycle.
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/time.h>
#include <unistd.h>

#include "sync/folder.hpp"
#include "syncstore_fixture.hpp"
#include "sync/file_io.hpp"

using namespace syncstore_test;
namespace fs = std::filesystem;
namespace folder = ostrane::sync::folder;

namespace {

const VerseId J16 = 43003016;

struct NoToken : sync::SyncScope {
  std::optional<std::string> token_for(const fs::path&) override { return std::nullopt; }
};
struct GivesToken : sync::SyncScope {
  std::optional<std::string> token_for(const fs::path& p) override { return "token:" + p.string(); }
};

void touch(const fs::path& p, const std::string& text = "x") { std::ofstream(p, std::ios::binary) << text; }

// folder::check_folder as a user without root's right to write everywhere: directly when not
// root, else in a child process running as "nobody" (uid and gid 65534).
std::optional<std::string> check_folder_unprivileged(const fs::path& path) {
  if (::geteuid() != 0) return folder::check_folder(path);
  int fds[2];
  if (::pipe(fds) != 0) return "pipe failed";
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(fds[0]);
    if (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(2);
    const auto r = folder::check_folder(path);
    const std::string text = r ? "1" + *r : "0";
    const bool written = ::write(fds[1], text.data(), text.size()) == static_cast<ssize_t>(text.size());
    ::_exit(written ? 0 : 3);
  }
  ::close(fds[1]);
  std::string got;
  char buf[512];
  for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;) got.append(buf, static_cast<std::size_t>(n));
  ::close(fds[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  if (child < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return "the unprivileged child failed";
  if (got.empty() || got[0] == '0') return std::nullopt;
  return got.substr(1);
}

class Folder : public ::testing::Test {
 protected:
  void SetUp() override {
    clock.set(50'000);
    store = store_test::open_store(dir.file("ostrane.sqlite"), clock);
    ASSERT_TRUE(store);
    shared = fs::path(dir.file("shared"));
    fs::create_directory(shared);
  }
  std::string own_name() const { return store->device_id() + std::string(folder::kSuffix); }
  void choose() {
    NoToken scope;
    auto r = store->set_sync_folder(shared, scope);
    ASSERT_TRUE(r.ok());
    ASSERT_EQ(r->status, model::SetSyncFolderResult::Status::Ok) << r->text;
  }
  TempDir dir;
  TestClock clock;
  MapVerses verses;
  std::unique_ptr<user::Store> store;
  fs::path shared;
};

}  // namespace

TEST_F(Folder, CheckRefusesEachUnsafeFolder) {
  const std::string s = shared.string();
  EXPECT_EQ(folder::check_folder(shared / "nope"), s + "/nope does not exist");
  touch(shared / "plain");
  EXPECT_EQ(folder::check_folder(shared / "plain"), s + "/plain is not a folder");
  for (const char* name : {"ostrane.sqlite", "ostrane.sqlite-wal", "ostrane.sqlite-shm", "ostrane.sqlite-journal"}) {
    const fs::path d = shared / (std::string("with-") + name);
    fs::create_directory(d);
    fs::create_directory(d / name);  // any type counts
    EXPECT_EQ(folder::check_folder(d),
              d.string() + " contains " + name +
                  ". The live annotations database must never sit in a synced folder: a cloud drive can corrupt an "
                  "open SQLite file and can clobber it with another device's copy. Choose a different folder — "
                  "Ostrane will write its own sync file there.");
  }
  // A dangling link under a database name still counts as the entry.
  const fs::path dl = shared / "dangling";
  fs::create_directory(dl);
  fs::create_symlink(shared / "no-such", dl / "ostrane.sqlite-wal");
  EXPECT_NE(folder::check_folder(dl)->find("contains ostrane.sqlite-wal."), std::string::npos);

  // A link planted under the probe's name is not written through.
  const fs::path trap = shared / "trap";
  fs::create_directory(trap);
  touch(shared / "victim", "keep");
  fs::create_symlink(shared / "victim", trap / ".ostrane-write-probe");
  EXPECT_EQ(folder::check_folder(trap), trap.string() + " is not writable: Too many levels of symbolic links");
  EXPECT_EQ(store_test::read_file((shared / "victim").string()), "keep");

  // A folder its user may only read and enter. Root writes anywhere, so as root the check runs
  // in a child that has given up root for the unprivileged "nobody" user.
  const fs::path ro = shared / "ro";
  fs::create_directory(ro);
  fs::permissions(ro, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                          fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
  if (::geteuid() == 0) fs::permissions(shared.parent_path(), fs::perms::owner_all | fs::perms::others_exec);
  EXPECT_EQ(check_folder_unprivileged(ro), ro.string() + " is not writable: Permission denied");
  EXPECT_EQ(fs::directory_iterator(ro), fs::directory_iterator());
  fs::permissions(ro, fs::perms::owner_all);
  EXPECT_EQ(folder::check_folder(shared), std::nullopt);
  EXPECT_FALSE(fs::exists(shared / ".ostrane-write-probe"));
}

TEST_F(Folder, ChoosingAndClearing) {
  GivesToken scope;
  touch(shared / "ostrane.sqlite-wal");
  auto refused = store->set_sync_folder(shared, scope);
  ASSERT_TRUE(refused.ok());
  EXPECT_EQ(refused->status, model::SetSyncFolderResult::Status::Refused);
  EXPECT_FALSE(user::kv::get_kv(*store, "sync_folder"));
  fs::remove(shared / "ostrane.sqlite-wal");

  auto r = store->set_sync_folder(shared, scope);
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(*r, model::SetSyncFolderResult::ok(shared.string()));
  EXPECT_EQ(user::kv::get_kv(*store, "sync_folder"), shared.string());
  EXPECT_EQ(user::kv::get_kv(*store, "sync_bookmark"), "token:" + shared.string());
  // Choosing writes and imports nothing.
  EXPECT_TRUE(fs::is_empty(shared));

  NoToken none;
  ASSERT_TRUE(store->set_sync_folder(shared, none).ok());
  EXPECT_FALSE(user::kv::get_kv(*store, "sync_bookmark"));

  ASSERT_TRUE(store->set_sync_folder(shared, scope).ok());
  auto off = store->set_sync_folder(std::nullopt, scope);
  ASSERT_TRUE(off.ok());
  EXPECT_EQ(*off, model::SetSyncFolderResult::ok(""));
  EXPECT_FALSE(user::kv::get_kv(*store, "sync_folder"));
  EXPECT_FALSE(user::kv::get_kv(*store, "sync_bookmark"));
}

TEST_F(Folder, PeerFilesAndTheirFingerprint) {
  auto empty = folder::peers_fingerprint(shared, store->device_id());
  ASSERT_TRUE(empty.ok());
  EXPECT_EQ(*empty, 14695981039346656037ull);

  touch(shared / (PEER + ".ostrane-annotations.json"));
  touch(shared / ".ostrane-annotations.json");
  touch(shared / own_name());
  touch(shared / (PEER2 + ".ostrane-annotations.json.tmp"));
  touch(shared / "notes.txt");
  fs::create_directory(shared / ("a" + std::string(folder::kSuffix)));  // listed; reading refuses it
  auto peers = folder::peer_files(shared, store->device_id());
  ASSERT_TRUE(peers.ok());
  ASSERT_EQ(peers->size(), 2u);
  EXPECT_EQ((*peers)[0].name, PEER + ".ostrane-annotations.json");
  EXPECT_EQ((*peers)[0].path, shared / (PEER + ".ostrane-annotations.json"));
  EXPECT_EQ((*peers)[1].name, "a.ostrane-annotations.json");

  const std::uint64_t before = *folder::peers_fingerprint(shared, store->device_id());
  EXPECT_NE(before, 14695981039346656037ull);
  EXPECT_NE(before, 0u);
  EXPECT_EQ(*folder::peers_fingerprint(shared, store->device_id()), before);
  // Touching a peer's modification time is noticed; so is a change of size.
  const std::string peer = (shared / (PEER + ".ostrane-annotations.json")).string();
  struct timeval times[2] = {{1'600'000'000, 0}, {1'600'000'000, 123}};
  ASSERT_EQ(::utimes(peer.c_str(), times), 0);
  const std::uint64_t touched = *folder::peers_fingerprint(shared, store->device_id());
  EXPECT_NE(touched, before);
  touch(peer, "xy");
  ASSERT_EQ(::utimes(peer.c_str(), times), 0);
  EXPECT_NE(*folder::peers_fingerprint(shared, store->device_id()), touched);
  // The own file and non-peer names are not part of it.
  const std::uint64_t now = *folder::peers_fingerprint(shared, store->device_id());
  touch(shared / own_name(), "changed");
  touch(shared / "notes.txt", "changed");
  EXPECT_EQ(*folder::peers_fingerprint(shared, store->device_id()), now);

  EXPECT_FALSE(folder::peer_files(shared / "gone", store->device_id()).ok());
}

TEST_F(Folder, OwnFileNameIsRefusedWhenTheIdCouldLeaveTheFolder) {
  for (const std::string& bad : {std::string(), std::string("a/b"), std::string(".."), std::string("x..y"),
                                 std::string("a\0b", 3)}) {
    auto r = folder::own_file_name(bad);
    ASSERT_FALSE(r.ok()) << bad;
    EXPECT_EQ(r.error().kind(), Error::Kind::Io);
  }
  EXPECT_EQ(*folder::own_file_name("abc"), "abc.ostrane-annotations.json");
}

TEST_F(Folder, OwnFileIsPublishedWhole) {
  EXPECT_EQ(*store->write_own_file(), std::nullopt);  // no folder: nothing
  choose();
  exec(*store, "INSERT INTO bookmarks (id, verse_id, label, created_at, updated_at, deleted_at, device_id, "
               "content_version) VALUES ('b1', 43003016, 'one', 1, 2, NULL, 'd', 'c')");
  store->pending_change_at.store(42);
  auto path = store->write_own_file();
  ASSERT_TRUE(path.ok()) << path.error().message();
  ASSERT_TRUE(*path);
  EXPECT_EQ(**path, shared / own_name());
  EXPECT_FALSE(fs::exists(shared / (own_name() + ".tmp")));
  const std::string first = store_test::read_file((shared / own_name()).string());
  EXPECT_TRUE(std::holds_alternative<sync::Parsed>(sync::parse(first, own_name())));
  EXPECT_EQ(user::kv::get_kv_i64(*store, "last_export_at"), 50'000);
  EXPECT_EQ(store->pending_change_at.load(), 0);

  // A write that stops after the temporary file (a crash before the rename) leaves the
  // previous complete file in place, and peers do not take the temporary for a file.
  exec(*store, "UPDATE bookmarks SET label = 'two'");
  ASSERT_TRUE(folder::write_temp(shared / (own_name() + ".tmp"), "{\"half").ok());
  EXPECT_EQ(store_test::read_file((shared / own_name()).string()), first);
  EXPECT_TRUE(folder::peer_files(shared, PEER)->size() == 1);
  // The next write replaces both.
  ASSERT_TRUE(store->write_own_file().ok());
  EXPECT_NE(store_test::read_file((shared / own_name()).string()).find("\"two\""), std::string::npos);
  EXPECT_FALSE(fs::exists(shared / (own_name() + ".tmp")));
}

TEST_F(Folder, FailedWritesLeaveThePendingTime) {
  choose();
  struct Case {
    const char* what;
    std::function<void()> plant;
    const char* message;
  };
  const fs::path temp = shared / (own_name() + ".tmp");
  const fs::path victim = fs::path(dir.file("victim"));
  const Case cases[] = {
      {"a link under the temporary name",
       [&] {
         touch(victim, "keep");
         fs::create_symlink(victim, temp);
       },
       "I/O error: Too many levels of symbolic links"},
      {"a FIFO under the temporary name", [&] { ASSERT_EQ(::mkfifo(temp.c_str(), 0600), 0); },
       "I/O error: No such device or address"},
      {"a folder under the final name",
       [&] {
         fs::create_directory(shared / own_name());
         touch(shared / own_name() / "x");
       },
       "I/O error: Is a directory"},
  };
  for (const Case& c : cases) {
    for (const auto& e : fs::directory_iterator(shared)) fs::remove_all(e.path());
    c.plant();
    store->pending_change_at.store(777);
    auto r = store->write_own_file();
    ASSERT_FALSE(r.ok()) << c.what;
    EXPECT_EQ(r.error().message(), c.message) << c.what;
    EXPECT_EQ(store->pending_change_at.load(), 777) << c.what;
  }
  EXPECT_EQ(store_test::read_file(victim.string()), "keep");

  // A device id that could name another place is never used.
  exec(*store, "UPDATE kv SET value = '../escape' WHERE key = 'device_id'");
  auto reopened = store_test::open_store(dir.file("ostrane.sqlite"), clock);
  ASSERT_TRUE(reopened);
  auto r = reopened->write_own_file();
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().kind(), Error::Kind::Io);
  EXPECT_FALSE(fs::exists(fs::path(dir.file("escape.ostrane-annotations.json"))));
}

TEST_F(Folder, AChangeDuringTheWriteKeepsThePendingTime) {
  // The clock is read for exportedAt after the tables are read: a change counted there lands
  // after the snapshot began, as a user's edit on the main thread would.
  struct Racer {
    user::Store* s = nullptr;
    std::atomic<bool> fire{false};
  };
  auto racer = std::make_shared<Racer>();
  TempDir d;
  auto opened = user::Store::open(d.file("ostrane.sqlite"), "Racer", store_test::CONTENT_V1, [racer]() -> std::int64_t {
    if (racer->fire.exchange(false)) racer->s->change_count.fetch_add(1);
    return 70'000;
  });
  ASSERT_TRUE(opened.ok());
  user::Store& t = **opened;
  racer->s = &t;
  NoToken scope;
  ASSERT_TRUE(t.set_sync_folder(shared, scope).ok());
  t.pending_change_at.store(65'000);
  racer->fire = true;
  ASSERT_TRUE(t.write_own_file().ok());
  EXPECT_FALSE(racer->fire.load());
  EXPECT_NE(t.pending_change_at.load(), 0);
  // Without a change the write clears it.
  ASSERT_TRUE(t.write_own_file().ok());
  EXPECT_EQ(t.pending_change_at.load(), 0);
}

TEST_F(Folder, ImportDueAndFolderImport) {
  EXPECT_FALSE(*store->import_due());  // no folder
  choose();
  // The recorded fingerprint starts at 0, so the first check always finds an import due.
  EXPECT_TRUE(*store->import_due());

  sync::SyncFile f = peer_file();
  f.highlights.push_back(highlight("h1", J16, "amber", common(1, 2)));
  touch(shared / (PEER + ".ostrane-annotations.json"), json_of(f));
  // A directory, a FIFO and a dangling link under peer names are unreadable peers, not hangs.
  fs::create_directory(shared / ("dir" + std::string(folder::kSuffix)));
  ASSERT_EQ(::mkfifo((shared / ("fifo" + std::string(folder::kSuffix))).c_str(), 0600), 0);
  fs::create_symlink(shared / "nowhere", shared / ("link" + std::string(folder::kSuffix)));
  // A file larger than any export is not read at all.
  const fs::path huge = shared / ("huge" + std::string(folder::kSuffix));
  touch(huge, "{");
  fs::resize_file(huge, sync::file_io::kMaxReadBytes + 1);
  // A link to a complete peer file is read through.
  sync::SyncFile g = peer_file(PEER2, "Linked");
  g.bookmarks.push_back(sync::SyncBookmark{"b1", J16, "", common(1, 2, PEER2)});
  touch(fs::path(dir.file("elsewhere.json")), json_of(g));
  fs::create_symlink(dir.file("elsewhere.json"), shared / ("zz" + std::string(folder::kSuffix)));

  auto r = store->import_folder(shared, verses);
  ASSERT_TRUE(r.ok()) << r.error().message();
  EXPECT_EQ(r->files_read, 2u);
  EXPECT_EQ(r->highlights_added, 1u);
  EXPECT_EQ(r->bookmarks_added, 1u);
  ASSERT_EQ(r->files_rejected.size(), 4u);
  EXPECT_EQ(r->files_rejected[0], (model::RejectedFile{std::nullopt, "dir.ostrane-annotations.json",
                                                       "unreadable: Is a directory"}));
  EXPECT_EQ(r->files_rejected[1], (model::RejectedFile{std::nullopt, "fifo.ostrane-annotations.json",
                                                       "unreadable: not a regular file"}));
  EXPECT_EQ(r->files_rejected[2],
            (model::RejectedFile{std::nullopt, "huge.ostrane-annotations.json",
                                 huge.string() + " is larger than 64 MB, more than any annotations file holds, so "
                                                 "it was not read."}));
  EXPECT_EQ(r->files_rejected[3], (model::RejectedFile{std::nullopt, "link.ostrane-annotations.json",
                                                       "unreadable: No such file or directory"}));
  EXPECT_FALSE(*store->import_due());
  EXPECT_EQ(store->pending_change_at.load(), 0);
  touch(shared / (PEER + ".ostrane-annotations.json"), json_of(f) + " ");
  EXPECT_TRUE(*store->import_due());

  // A vanished folder: the listing's error, and the recorded fingerprint stays.
  const std::uint64_t recorded = store->imported_peers_fingerprint.load();
  fs::rename(shared, fs::path(dir.file("moved")));
  auto gone = store->import_folder(shared, verses);
  ASSERT_FALSE(gone.ok());
  EXPECT_EQ(gone.error().kind(), Error::Kind::Io);
  EXPECT_EQ(store->imported_peers_fingerprint.load(), recorded);
  EXPECT_FALSE(store->import_due().ok());
}

TEST_F(Folder, SyncCycle) {
  ASSERT_TRUE(user::kv::set_kv(*store, "sync_folder", "").ok());
  auto none = store->sync_now(verses);
  ASSERT_TRUE(none.ok());
  EXPECT_EQ(*none, std::nullopt);
  EXPECT_TRUE(fs::is_empty(shared));

  choose();
  sync::SyncFile f = peer_file();
  f.highlights.push_back(highlight("h1", J16, "amber", common(1, 2)));
  touch(shared / (PEER + ".ostrane-annotations.json"), json_of(f));
  store->pending_change_at.store(1);
  auto r = store->sync_now(verses);
  ASSERT_TRUE(r.ok()) << r.error().message();
  ASSERT_TRUE(*r);
  EXPECT_EQ((*r)->highlights_added, 1u);
  // The second write published what the import merged.
  const std::string own = store_test::read_file((shared / own_name()).string());
  EXPECT_NE(own.find("\"h1\""), std::string::npos);
  EXPECT_EQ(store->pending_change_at.load(), 0);
}

// Sync cycles re-read nothing while the database is as it was; whatever changes it (a local
// edit, a merge, a raw write, another connection) must show in the next snapshot and own file
// exactly as a store reading the file afresh sees it.
TEST_F(Folder, SnapshotsAndOwnFileFollowEveryKindOfWrite) {
  choose();
  const std::string own = (shared / own_name()).string();
  // What a store opened now on the same file exports, at the clock's time.
  auto fresh_export = [&] {
    auto other = store_test::open_store(dir.file("ostrane.sqlite"), clock);
    return other ? json_of(snap(*other)) : std::string();
  };
  auto check = [&](const char* after) {
    SCOPED_TRACE(after);
    const std::string expected = fresh_export();
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(json_of(snap(*store)), expected);
    ASSERT_TRUE(store->write_own_file().ok());
    EXPECT_EQ(store_test::read_file(own), expected);
    clock.set(clock.ms->load() + 1'000);
    ASSERT_TRUE(store->write_own_file().ok());
    EXPECT_EQ(store_test::read_file(own), fresh_export());
  };

  check("nothing yet");
  ASSERT_TRUE(store->set_bookmark(model::SetBookmarkArgs{J16, "one", true}).ok());
  check("a local edit");
  sync::SyncFile f = peer_file();
  f.highlights.push_back(highlight("h1", J16, "amber", common(1, 2)));
  // A rank this build cannot order by is stored replaced, so the file's version of the item
  // differs from the stored one every time the file is merged.
  f.bookmarks.push_back(sync::SyncBookmark{"b1", J16 + 1, "two", common(1, 2)});
  f.bookmark_groups.push_back(sync::SyncBookmarkGroup{"g1", "Group", common(1, 2)});
  f.group_items.push_back(sync::SyncGroupItem{"i1", "g1", "b1", "not a rank!", common(1, 2)});
  const model::MergeReport first = merge(*store, {f}, verses);
  EXPECT_EQ(first.highlights_added, 1u);
  EXPECT_EQ(first.bookmarks_added, 1u);
  check("a merge");
  const model::MergeReport again = merge(*store, {f}, verses);
  EXPECT_EQ(again.files_read, 1u);
  EXPECT_EQ(again.highlights_added + again.highlights_updated + again.bookmarks_added + again.bookmarks_updated, 0u);
  check("the same file merged again");
  exec(*store, "UPDATE highlights SET color = 'sage' WHERE id = 'h1'");
  check("a raw write");
  ASSERT_TRUE(store->set_position(model::SetPositionArgs{"reader", J16}).ok());
  check("a reading position");
  {
    auto other = store_test::open_store(dir.file("ostrane.sqlite"), clock);
    ASSERT_TRUE(other);
    exec(*other, "UPDATE highlights SET color = 'rose' WHERE id = 'h1'");
  }
  check("another connection's write");
  EXPECT_NE(store_test::read_file(own).find("\"rose\""), std::string::npos);
}
