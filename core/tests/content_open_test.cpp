/*
 * Checks the read-only opener and the lookup of single metadata keys. The opener tests cover the
 * URI built from a path, the refusal of writes, and failures reported as Sqlite errors. The lookup
 * tests separate an absent key, which is NotFound, from a value or table that cannot be read,
 * which is a Sqlite error. Test files are written through a separate connection that is closed
 * before the content opener sees them.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "content/meta.hpp"
#include "content/open.hpp"
#include "content_fixture.hpp"

using namespace ostrane;
using ostrane::testing_content::Fixture;
using ostrane::testing_content::TempDir;

namespace {
// mode=ro refuses writes. immutable=1 tells SQLite to skip locking and change detection, so the
// file must not change while it is open.
const std::string Q = "?mode=ro&immutable=1";
}

TEST(ContentOpen, FileUriEncodesPathsByteByByte) {
  struct Case {
    std::string path;
    std::string uri;
  };
  const Case cases[] = {
      {"/opt/app/content/bsb.sqlite", "file:///opt/app/content/bsb.sqlite" + Q},
      {"content/bsb.sqlite", "file:///content/bsb.sqlite" + Q},
      {"/a b/c#d/e?f/g%h", "file:///a%20b/c%23d/e%3Ff/g%25h" + Q},
      {"/caf\xC3\xA9/x", "file:///caf%C3%A9/x" + Q},
      {"/bad\xFF/x", "file:///bad%EF%BF%BD/x" + Q},
      {"/keep-._~:/ok", "file:///keep-._~:/ok" + Q},
      {"/x&y=z;+", "file:///x%26y%3Dz%3B%2B" + Q},
      {"\\\\host\\share\\file", "file://host/share/file" + Q},
      {"\\\\?\\C:\\data\\bsb.sqlite", "file:///C:/data/bsb.sqlite" + Q},
      {"\\\\?\\UNC\\host\\share\\f", "file://host/share/f" + Q},
      {"a\\b", "file:///a/b" + Q},
      {"", "file:///" + Q},
  };
  for (const auto& c : cases) EXPECT_EQ(content::open::file_uri(c.path), c.uri) << c.path;
}

TEST(ContentOpen, OpensPathsThatNeedEscapingAndRefusesWrites) {
  TempDir dir;
  // Left unescaped, this name would be cut at # when read as a URI, and the opener would look for
  // another file.
  const auto folder = dir.path() / "a b#c?d%e\xC3\xA9";
  std::filesystem::create_directories(folder);
  {
    auto w = db::Connection::open((folder / "bsb.sqlite").string(), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    ASSERT_TRUE(w.ok());
    ASSERT_TRUE(w->exec("CREATE TABLE content_meta(key TEXT PRIMARY KEY, value); "
                        "INSERT INTO content_meta VALUES ('edition', 'reader')").ok());
  }
  auto conn = content::open::open(folder / "bsb.sqlite");
  ASSERT_TRUE(conn.ok()) << conn.error().message();
  EXPECT_EQ(content::meta::get(*conn, "edition").value(), "reader");
  for (const char* sql : {"INSERT INTO content_meta VALUES ('x', 'y')", "CREATE TABLE t(a)",
                          "DELETE FROM content_meta", "PRAGMA user_version = 3"}) {
    auto r = conn->exec(sql);
    ASSERT_FALSE(r.ok()) << sql;
    EXPECT_EQ(r.error().kind(), Error::Kind::Sqlite);
  }
  // The row survives the refused DELETE, and the connection still reads after four failed
  // statements.
  EXPECT_EQ(content::meta::get(*conn, "edition").value(), "reader");
}

TEST(ContentOpen, FailuresAreSqliteErrors) {
  TempDir dir;
  // Missing file.
  auto missing = content::open::open(dir.path() / "nothing.sqlite");
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error().kind(), Error::Kind::Sqlite);
  // Just the start is compared, since the rest of the text comes from SQLite.
  EXPECT_EQ(missing.error().message().rfind("SQLite error: ", 0), 0u);

  // A name that is not valid UTF-8 is replaced by U+FFFD and so names another file.
  const auto odd = dir.path() / "bad\xFF.sqlite";
  {
    auto w = db::Connection::open(odd.string(), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    ASSERT_TRUE(w.ok());
    ASSERT_TRUE(w->exec("CREATE TABLE t(a)").ok());
  }
  // Proves that the file is really there under its raw name, so the failure below comes from the
  // changed name.
  ASSERT_TRUE(std::filesystem::exists(odd));
  auto invalid = content::open::open(odd);
  ASSERT_FALSE(invalid.ok());
  EXPECT_EQ(invalid.error().kind(), Error::Kind::Sqlite);

  // A folder in place of a file.
  auto folder = content::open::open(dir.path());
  ASSERT_FALSE(folder.ok());
  EXPECT_EQ(folder.error().kind(), Error::Kind::Sqlite);
}

TEST(ContentOpen, NotADatabaseFailsAtOpenButAMissingTableDoesNot) {
  TempDir dir;
  const auto junk = dir.path() / "junk.sqlite";
  // SQLite reads the header at first use rather than when a connection is made, so an error
  // already at this point shows that the opener touches the file itself.
  std::ofstream(junk) << std::string(4096, 'x');
  auto conn = content::open::open(junk);
  ASSERT_FALSE(conn.ok());
  EXPECT_EQ(conn.error().kind(), Error::Kind::Sqlite);
  EXPECT_EQ(conn.error().message(), "SQLite error: file is not a database");

  // An empty file is an empty database: it opens, and the first reader fails instead.
  const auto empty = dir.path() / "empty.sqlite";
  // The temporary stream creates the file and closes it at the end of the statement.
  std::ofstream{empty};
  auto opened = content::open::open(empty);
  ASSERT_TRUE(opened.ok()) << opened.error().message();
  auto r = content::meta::get(*opened, "edition");
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().kind(), Error::Kind::Sqlite);
}

TEST(ContentMetaGet, MissingKeysNullsAndNumbers) {
  Fixture fx;
  fx.meta("edition", "reference");
  fx.run("INSERT INTO content_meta VALUES ('nothing', NULL)");
  fx.run("INSERT INTO content_meta VALUES ('number', 7)");
  // The bytes 68 69 would be valid text, "hi", but a blob is still refused.
  fx.run("INSERT INTO content_meta VALUES ('blob', X'6869')");
  // C3 starts a two-byte character and 28 cannot continue it, so this text is not valid UTF-8.
  fx.run("INSERT INTO content_meta VALUES ('badtext', CAST(X'C328' AS TEXT))");
  fx.meta("empty", "");
  auto conn = fx.open();

  EXPECT_EQ(content::meta::get(conn, "edition").value(), "reference");
  // An empty string is a value like any other, not an absent key.
  EXPECT_EQ(content::meta::get(conn, "empty").value(), "");

  auto absent = content::meta::get(conn, "source_tag");
  ASSERT_FALSE(absent.ok());
  EXPECT_EQ(absent.error().kind(), Error::Kind::NotFound);
  EXPECT_EQ(absent.error().message(), "no such record: content_meta.source_tag");

  // These rows exist, so the error is about their type or encoding and must not be NotFound.
  for (const char* key : {"nothing", "number", "blob", "badtext"}) {
    auto r = content::meta::get(conn, key);
    ASSERT_FALSE(r.ok()) << key;
    EXPECT_EQ(r.error().kind(), Error::Kind::Sqlite) << key;
  }
}

TEST(ContentMetaGet, TableMissingIsSqliteError) {
  // Creates no schema. The unrelated table makes the file a real, non-empty database that opens
  // normally and fails at the lookup.
  Fixture fx(false);
  fx.exec("CREATE TABLE other(a)");
  auto conn = fx.open();
  auto r = content::meta::get(conn, "edition");
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().kind(), Error::Kind::Sqlite);
}
