// The start-up steps that need no window, on the built content and on small copies and
// databases made here: the data folder, locating and verifying the content, the state.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <utime.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "ostrane/content_digest.hpp"
#include "startup/engine_start.hpp"

using namespace ostrane;
using startup::Started;
namespace fs = std::filesystem;

namespace {

// Reads the file as raw bytes, so that two reads can be compared exactly. A file that cannot be
// opened reads as an empty string.
std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Gives each test its own temporary root, with the resource folder and the data folder side by
// side below it. Tests arrange files there, call start() and then look at both the outcome and
// what was left on disk.
class StartupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (fs::temp_directory_path() / "ostrane-startup-XXXXXX").string();
    // mkdtemp replaces the X characters in place, so the template has to be a writable string, and
    // it holds the real folder name afterwards.
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    root = tmpl;
    // Only named here, not created: making the data folder is part of what the start-up steps do.
    data = root / "data";
  }
  void TearDown() override {
    std::error_code ec;
    // Gives back access to the root in case a test took it away, as removal would fail otherwise.
    // Errors go to ec, so the teardown does not throw.
    fs::permissions(root, fs::perms::all, ec);
    fs::remove_all(root, ec);
  }
  // Content placed as the program finds it: content/bsb.sqlite under the resource folder.
  fs::path place_copy() {
    fs::create_directories(root / "res" / "content");
    const fs::path to = root / "res" / "content" / "bsb.sqlite";
    // Works on a copy, because several tests go on to change the database and the built one is
    // shared by all of them.
    fs::copy_file(OSTRANE_CONTENT_DB, to, fs::copy_options::overwrite_existing);
    return to;
  }
  void sql(const fs::path& db, const char* statements) {
    // The create flag lets a test build a small database from nothing, as the "no verses" case
    // does, as well as edit a copy.
    auto conn = db::Connection::open(db.string(), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    ASSERT_TRUE(conn.ok());
    ASSERT_TRUE(conn->exec(statements).ok()) << statements;
  }
  // Runs the start-up steps in the program's order: open the data folder, locate the content, then
  // verify and open it. Each call starts afresh from what is on disk, so calling it twice stands
  // for two launches.
  Started start() {
    auto opened = startup::open_core(Result<fs::path>(data));
    // A fatal assertion cannot be used in a function that returns a value. If the folder was
    // refused, std::get below throws and the test fails there.
    EXPECT_TRUE(std::holds_alternative<startup::OpenedCore>(opened));
    auto where = content_locate::locate(Result<fs::path>(root / "res"));
    return startup::start_engine(std::get<startup::OpenedCore>(std::move(opened)), where, kExpectedVersesSha256);
  }

  fs::path root, data;
};

TEST_F(StartupTest, TheBuiltContentOpensTheReaderAndTheCacheServesTheNextStart) {
  const fs::path content = place_copy();
  {
    // The inner block ends this start, and releases its core, before the content file is edited
    // below.
    Started s = start();
    EXPECT_EQ(s.outcome, Started::Outcome::Reader);
    EXPECT_EQ(s.sentence, std::nullopt);
    EXPECT_TRUE(s.state.core->has_content());
    EXPECT_TRUE(s.state.core->has_store());
  }
  ASSERT_TRUE(fs::exists(data / "ostrane.sqlite"));
  ASSERT_TRUE(fs::exists(data / "content-verified.json"));
  // Kept to show later that a start served by the cache does not rewrite it.
  const std::string cache = slurp(data / "content-verified.json");

  // A verse changed in place, keeping the size and the modification time: the cache vouches.
  struct stat before {};
  // Takes the size and the times before the edit, since these are what the changed file has to
  // match for the cache to accept it.
  ASSERT_EQ(::stat(content.c_str(), &before), 0);
  sql(content, "UPDATE verses SET text = 'For God so loved the worlD' WHERE id = 43003016;");
  // Puts the times back to the nanosecond; whole seconds alone could differ from what was
  // recorded.
  struct timespec times[2] = {before.st_atim, before.st_mtim};
  ASSERT_EQ(::utimensat(AT_FDCWD, content.c_str(), times, 0), 0);
  // A condition of the test, not a result: had the file grown, the cache would not apply and the
  // next start would say nothing about it.
  ASSERT_EQ(fs::file_size(content), static_cast<std::uintmax_t>(before.st_size));
  {
    Started s = start();
    // The reader opens although a verse has changed, which proves that the text was not hashed
    // again on this start.
    EXPECT_EQ(s.outcome, Started::Outcome::Reader);
  }
  // The start the cache vouched for left the cache as it was.
  EXPECT_EQ(slurp(data / "content-verified.json"), cache);
  // Without the cache the full check sees the change and writes no cache.
  fs::remove(data / "content-verified.json");
  {
    // The same file is now refused, so the previous start passed through the cache alone.
    Started s = start();
    EXPECT_EQ(s.outcome, Started::Outcome::Unverified);
    ASSERT_TRUE(s.sentence);
    EXPECT_NE(s.sentence->find("does not match the text"), std::string::npos);
    EXPECT_FALSE(s.state.core->has_content());
  }
  EXPECT_FALSE(fs::exists(data / "content-verified.json"));
}

TEST_F(StartupTest, ADamagedCacheMeansAFullCheck) {
  place_copy();
  fs::create_directories(data);
  // The temporary stream closes at the end of the statement, so the broken text is on disk before
  // start() reads it.
  std::ofstream(data / "content-verified.json") << "{\"path\": 3, broken";
  Started s = start();
  EXPECT_EQ(s.outcome, Started::Outcome::Reader);
  // The unreadable cache has been replaced by a new one that carries the expected digest.
  EXPECT_NE(slurp(data / "content-verified.json").find(kExpectedVersesSha256), std::string::npos);
}

// Every content refusal: its sentence, no cache, no annotation store made.
TEST_F(StartupTest, RefusedContentGivesItsSentenceAndTouchesNothing) {
  // One way for the content to be refused: how to set up the files, the outcome and how the
  // sentence begins. Only the beginning is compared, because some sentences end in a detail that
  // comes from the failure itself.
  struct Case {
    const char* name;
    std::function<void()> arrange;
    Started::Outcome outcome;
    std::string sentence_start;
  };
  const std::string res = (root / "res").string();
  // Nothing at the path, or a directory there, counts as not located; a file that is there but
  // fails a check counts as unverified. The changed verse gains a single space while its recorded
  // digest stays, so only hashing the text can find it. The "another digest" case is the reverse:
  // the verses are intact and only the recorded value differs.
  const std::vector<Case> cases = {
      {"absent", [] {}, Started::Outcome::NotLocated,
       "The scripture text is missing from this installation. The app expected to find it at:\n\n" + res +
           "/content/bsb.sqlite\n\nReinstalling should replace it."},
      {"a directory", [&] { fs::create_directories(root / "res" / "content" / "bsb.sqlite"); },
       Started::Outcome::NotLocated, "The scripture text is missing from this installation."},
      {"not a database",
       [&] {
         fs::create_directories(root / "res" / "content");
         std::ofstream(root / "res" / "content" / "bsb.sqlite") << std::string(4096, 'x');
       },
       Started::Outcome::Unverified,
       "The scripture text could not be read at all, so it could not be verified and is not being displayed. The "
       "file may be damaged or incomplete. Reinstalling should replace it.\n\nDetail: "},
      {"no verses",
       [&] {
         fs::create_directories(root / "res" / "content");
         sql(root / "res" / "content" / "bsb.sqlite", "CREATE TABLE verses (id INTEGER PRIMARY KEY, text TEXT);");
       },
       Started::Outcome::Unverified,
       "The scripture text could not be verified: this installation contains no verses at all. The app will not "
       "show scripture it cannot verify. Reinstalling should replace the file."},
      {"a changed verse",
       [&] { sql(place_copy(), "UPDATE verses SET text = text || ' ' WHERE id = 1001001;"); },
       Started::Outcome::Unverified,
       "The scripture text could not be verified. The text in this installation does not match the text this "
       "version of the app was built and checked against, so it is not being displayed. This is not a formatting "
       "difference \u2014 it means the file has been altered or damaged since it was built. Reinstalling should "
       "replace it."},
      {"no digest entry", [&] { sql(place_copy(), "DELETE FROM content_meta WHERE key = 'verses_sha256';"); },
       Started::Outcome::Unverified,
       "The scripture text could not be verified: the file does not record which build of the text it came from, so "
       "there is nothing to check it against. Reinstalling should replace the file."},
      {"another digest",
       [&] { sql(place_copy(), "UPDATE content_meta SET value = 'ab' || value WHERE key = 'verses_sha256';"); },
       Started::Outcome::Unverified,
       "The scripture text could not be verified: the file says it came from a different build of the text than "
       "this version of the app expects. Reinstalling, or updating the app, should bring the two back into step."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::error_code ec;
    // Clears both folders, so that neither the content nor a cache from the case before can decide
    // this one.
    fs::remove_all(root / "res", ec);
    fs::remove_all(data, ec);
    c.arrange();
    Started s = start();
    EXPECT_EQ(s.outcome, c.outcome);
    ASSERT_TRUE(s.sentence);
    EXPECT_EQ(s.sentence->substr(0, c.sentence_start.size()), c.sentence_start);
    EXPECT_FALSE(s.state.core->has_content());
    // The annotation store is not opened for refused content, and the checks below confirm that no
    // file was created for it either.
    EXPECT_FALSE(s.state.core->has_store());
    EXPECT_FALSE(fs::exists(data / "content-verified.json"));
    EXPECT_FALSE(fs::exists(data / "ostrane.sqlite"));
  }
}

TEST_F(StartupTest, AnUnopenableStoreGivesTheOpenedSentenceAndStaysAsItWas) {
  place_copy();
  // The 15 letters and one zero byte make up the 16-byte header of an SQLite file, so the damage
  // lies behind a valid beginning. The zero byte is added as its own string because a literal
  // would be cut off at it.
  const std::string damaged = "SQLite format 3" + std::string(1, '\0') + std::string(5000, '\x7f');
  // Covers two failures: a path that cannot be opened as a file at all, and a file that opens but
  // holds no usable database.
  for (bool as_directory : {true, false}) {
    SCOPED_TRACE(as_directory ? "a directory" : "a damaged file");
    std::error_code ec;
    fs::remove_all(data, ec);
    fs::create_directories(data);
    if (as_directory) fs::create_directory(data / "ostrane.sqlite");
    else std::ofstream(data / "ostrane.sqlite", std::ios::binary) << damaged;
    Started s = start();
    EXPECT_EQ(s.outcome, Started::Outcome::OpenFailed);
    ASSERT_TRUE(s.sentence);
    EXPECT_EQ(*s.sentence, startup::opened_failed_sentence(s.open_error));
    // rfind with position 0 tests for a prefix: it gives 0 only when the sentence begins with this
    // text.
    EXPECT_EQ(s.sentence->rfind("The scripture text was verified, and then could not be opened. Nothing is wrong with "
                                "the text itself \u2014 this is the app failing to read a file it had already checked, "
                                "or failing to open the database that holds your highlights and notes. Restarting may "
                                "clear it; if it does not, reinstalling should.\n\nDetail: ",
                                0),
              0u);
    EXPECT_FALSE(s.open_error.empty());
    // The content passed its check, yet it is not attached either: when the store fails, the core
    // is left with neither of the two.
    EXPECT_FALSE(s.state.core->has_content());
    EXPECT_FALSE(s.state.core->has_store());
    // Whatever stood at the store's path must survive, as it may be the user's only copy. The file
    // is compared byte for byte and is neither repaired nor replaced.
    if (as_directory) EXPECT_TRUE(fs::is_directory(data / "ostrane.sqlite"));
    else EXPECT_EQ(slurp(data / "ostrane.sqlite"), damaged);
  }
}

TEST_F(StartupTest, TheDataFolderIsMadeWithItsParentsOrRefused) {
  // None of the three levels exists yet, so the call has to make the parents as well.
  auto made = startup::open_core(Result<fs::path>(root / "a" / "b" / "app"));
  ASSERT_TRUE(std::holds_alternative<startup::OpenedCore>(made));
  EXPECT_TRUE(fs::is_directory(root / "a" / "b" / "app"));
  EXPECT_EQ(std::get<startup::OpenedCore>(made).core->data_dir(), root / "a" / "b" / "app");

  // A plain file stands where a parent folder is needed. That makes the creation fail for every
  // user, root included, which a permission bit would not.
  std::ofstream(root / "file") << "x";
  auto refused = startup::open_core(Result<fs::path>(root / "file" / "app"));
  ASSERT_TRUE(std::holds_alternative<startup::NoDataDir>(refused));
  // Refers into the variant, so "refused" has to stay alive and unchanged while this is used.
  const auto& why = std::get<startup::NoDataDir>(refused);
  EXPECT_EQ(why.kind, startup::NoDataDir::Kind::Uncreatable);
  EXPECT_EQ(startup::sentence_for(why),
            "The app could not create or write its data folder, where your highlights, notes and settings are kept. "
            "Nothing is wrong with the scripture text. The folder is:\n\n" +
                (root / "file" / "app").string() +
                "\n\nIt may be read-only, or the disk may be full. Make it writable or free some space, then open "
                "the app again.\n\nDetail: " + why.detail);
  EXPECT_FALSE(why.detail.empty());

  // The path itself is an error here, so there is no folder to name. The sentence carries the
  // error's text instead, with the "I/O error: " that Error::io puts in front.
  auto unresolved = startup::open_core(Result<fs::path>(Error::io("no home")));
  ASSERT_TRUE(std::holds_alternative<startup::NoDataDir>(unresolved));
  EXPECT_EQ(startup::sentence_for(std::get<startup::NoDataDir>(unresolved)),
            "The app could not find a place to keep your highlights, notes and settings: the system did not say where "
            "this app's data folder is. Nothing is wrong with the scripture text. This is unusual; restarting may "
            "clear it, and if it does not, the detail below is what to report.\n\nDetail: I/O error: no home");
}

TEST_F(StartupTest, PathsAreShownInDisplayForm) {
  // A lone 0xE9 byte is allowed in a Linux file name but is not valid UTF-8, so the path cannot be
  // shown as it stands.
  const fs::path odd = root / std::string("caf\xe9");
  std::ofstream(root / "file") << "x";
  startup::NoDataDir why{startup::NoDataDir::Kind::Uncreatable, odd / "app", "Not a directory"};
  const std::string sentence = startup::sentence_for(why);
  EXPECT_NE(sentence.find("caf\uFFFD/app"), std::string::npos);
  // Making the sentence displayable a second time changes nothing, so text that has already been
  // converted can be passed through again.
  EXPECT_EQ(startup::displayable(sentence), sentence);

  auto missing = content_locate::sentence_for_missing(content_locate::Missing{odd / "bsb.sqlite"});
  EXPECT_NE(missing.find("caf\uFFFD/bsb.sqlite"), std::string::npos);
  EXPECT_EQ(content_locate::sentence_for_missing(content_locate::NoResourceDir{"gone"}),
            "The app could not find its own resource directory, so the scripture text could not be located.\n\n"
            "Detail: gone");
  // An unknown resource folder is reported as its own case, apart from a known folder that lacks
  // the file.
  EXPECT_TRUE(std::holds_alternative<content_locate::NoResourceDir>(
      content_locate::locate(Result<fs::path>(Error::io("no exe")))));
}

TEST_F(StartupTest, ALinkToTheContentCounts) {
  fs::create_directories(root / "res" / "content");
  // The link is followed to the built content, so an installation may link to the file instead of
  // holding it.
  fs::create_symlink(OSTRANE_CONTENT_DB, root / "res" / "content" / "bsb.sqlite");
  EXPECT_TRUE(std::holds_alternative<content_locate::Found>(content_locate::locate(Result<fs::path>(root / "res"))));
  // Removes only the link; the built content it points to is untouched.
  fs::remove(root / "res" / "content" / "bsb.sqlite");
  // A link whose target does not exist counts as missing, the same as no file at all.
  fs::create_symlink(root / "nowhere", root / "res" / "content" / "bsb.sqlite");
  EXPECT_TRUE(std::holds_alternative<content_locate::Missing>(content_locate::locate(Result<fs::path>(root / "res"))));
}

TEST(RefusalGlobals, TheSentenceTravelsWhole) {
  // Holds quotes, a backslash, line ends, a closing script tag and U+2028, which would each need
  // escaping inside a script.
  const std::string sentence = "Quotes \" and \\ and\nlines\r\tand </script> and \u2028.";
  // The value comes back unescaped under its global's name, so any quoting is left to the code
  // that puts it into the page.
  EXPECT_EQ(startup::refusal_globals(sentence),
            (std::vector<std::pair<std::string, std::string>>{{"__OSTRANE_REFUSAL__", sentence}}));
  // A byte that is not valid UTF-8 becomes U+FFFD, and the text around it stays.
  EXPECT_EQ(startup::refusal_globals("bad \xff byte")[0].second, "bad \uFFFD byte");
}

}  // namespace
