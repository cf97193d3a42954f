/*
 * Builds throwaway SQLite content databases for tests. A Fixture makes its own temporary folder,
 * opens a writer there and fills the tables through exec(), run() and the add helpers. open() then
 * drops the writer and opens the same file through content::open, as the code under test does.
 * Rows must therefore be added before open() or finish(), after which the writer is an empty
 * connection. The folder goes away with the Fixture, so keep the Fixture alive as long as the
 * connection it returned.
 */
#pragma once
// Small content databases built by the tests, with the content database's tables.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <string_view>

#include "content/open.hpp"
#include "db/sqlite.hpp"
#include "ostrane/canon.hpp"

namespace ostrane::testing_content {

// verses_fts and topics_fts hold their own copy of the text, and no trigger fills them, so a row
// added to verses or topics needs a matching insert whose rowid is the verse or topic id.
// content_meta.value has no declared type, so SQLite stores an integer, blob or NULL as given,
// which the tests on wrongly typed values rely on.
inline constexpr const char* SCHEMA = R"sql(
CREATE TABLE books(id INTEGER PRIMARY KEY, name TEXT, ref_name TEXT, slug TEXT, abbrev TEXT, testament TEXT,
  chapters INTEGER, first_verse_id INTEGER, last_verse_id INTEGER);
CREATE TABLE chapters(id INTEGER PRIMARY KEY);
CREATE TABLE verses(id INTEGER PRIMARY KEY, text TEXT, omitted INTEGER NOT NULL DEFAULT 0, chapter_id INTEGER);
CREATE TABLE blocks(id INTEGER PRIMARY KEY, chapter_id INTEGER, ord INTEGER, kind TEXT, poetry_level INTEGER,
  refrain INTEGER DEFAULT 0, declarative INTEGER DEFAULT 0, superscription INTEGER DEFAULT 0);
CREATE TABLE segments(id INTEGER PRIMARY KEY, block_id INTEGER, ord INTEGER, verse_id INTEGER,
  marker INTEGER DEFAULT 0, anchor INTEGER DEFAULT 0, text TEXT, verse_offset INTEGER DEFAULT 0);
CREATE TABLE segment_wj(segment_id INTEGER, start_off INTEGER, end_off INTEGER, ord INTEGER);
CREATE TABLE footnotes(id INTEGER PRIMARY KEY, chapter_id INTEGER, ord INTEGER, letter TEXT, verse_id INTEGER, runs TEXT);
CREATE TABLE heading_refs(block_id INTEGER, ord INTEGER, label TEXT, start_verse_id INTEGER, end_verse_id INTEGER);
CREATE TABLE outline_entries(id INTEGER PRIMARY KEY, book_id INTEGER, ord INTEGER, parent_id INTEGER, level INTEGER,
  marker TEXT, title TEXT, range_text TEXT, start_verse_id INTEGER, end_verse_id INTEGER);
CREATE TABLE content_meta(key TEXT PRIMARY KEY, value);
CREATE TABLE topics(id INTEGER PRIMARY KEY, parent_id INTEGER, name TEXT, path TEXT, depth INTEGER);
CREATE TABLE topic_entries(id INTEGER PRIMARY KEY, topic_id INTEGER, ord INTEGER, ref_text TEXT);
CREATE TABLE topic_targets(entry_id INTEGER, ord INTEGER, label TEXT, start_verse_id INTEGER, end_verse_id INTEGER);
CREATE VIRTUAL TABLE verses_fts USING fts5(text);
CREATE VIRTUAL TABLE topics_fts USING fts5(path);
)sql";

// A fresh folder under the test temp folder, removed with the object.
class TempDir {
 public:
  // mkdtemp replaces the six X characters inside tmpl itself, so after the call tmpl is the name
  // of the folder created. EXPECT is used because gtest's fatal assertions do not compile in a
  // constructor.
  TempDir() {
    std::string tmpl = (std::filesystem::path(::testing::TempDir()) / "ostrane-content-XXXXXX").string();
    char* made = ::mkdtemp(tmpl.data());
    EXPECT_NE(made, nullptr);
    path_ = std::filesystem::absolute(tmpl);
  }
  // The error_code overload reports a failed removal without throwing; an exception leaving a
  // destructor would end the test program.
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  // A copy would remove the folder while the first object still uses it. This also makes Fixture,
  // which holds a TempDir, neither copyable nor movable.
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// A writable fixture database; finish() closes the writer so the read-only opener sees it all.
class Fixture {
 public:
  // Pass schema = false to start from a database without tables, for tests that create their own
  // or need one to be absent.
  explicit Fixture(bool schema = true, std::string name = "bsb.sqlite") : file_(dir_.path() / name) {
    auto c = db::Connection::open(file_.string(), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    EXPECT_TRUE(c.ok()) << (c.ok() ? "" : c.error().message());
    if (c.ok()) rw_ = std::move(c).value();
    // Test files need no durability; this keeps building them fast.
    exec("PRAGMA journal_mode = MEMORY; PRAGMA synchronous = OFF");
    if (schema) exec(SCHEMA);
  }

  // Takes several statements in one string, as SCHEMA does. A failed ASSERT returns from this
  // helper alone: the test is marked failed but carries on.
  void exec(const std::string& sql) {
    auto r = rw_.exec(sql.c_str());
    ASSERT_TRUE(r.ok()) << r.error().message() << "\n" << sql;
  }

  // Binds each argument in turn (integers, texts or nullptr) and runs the statement.
  template <class... Args>
  void run(std::string_view sql, const Args&... args) {
    auto st = rw_.prepare(sql);
    ASSERT_TRUE(st.ok()) << st.error().message() << "\n" << sql;
    // SQLite numbers parameters from 1, hence the increment before use. The comma fold runs left
    // to right, so the first argument goes to ?1, the second to ?2.
    int i = 0;
    (bind(*st, ++i, args), ...);
    auto r = st->run();
    ASSERT_TRUE(r.ok()) << r.error().message() << "\n" << sql;
  }

  // The 66 canon books.
  void add_books() {
    for (const auto& b : canon::BOOKS) {
      // Ids are book * 1000000 + chapter * 1000 + verse, so Genesis runs from 1001001 to 1050026.
      const VerseId first = make_verse_id(b.number, 1, 1);
      const VerseId last = make_verse_id(b.number, b.chapter_count(), b.verses.back());
      run("INSERT INTO books VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)", std::int64_t{b.number},
          std::string(b.name), std::string(b.ref_name), std::string(b.slug), std::string(b.abbrev),
          std::string(b.number <= 39 ? "ot" : "nt"), std::int64_t{b.chapter_count()}, std::int64_t{first},
          std::int64_t{last});
    }
  }

  // Writes the verse and its search row together so the two tables agree. Dropping the last three
  // digits of the id gives the chapter: 43003016 / 1000 = 43003. The chapters row is not written
  // here; add_chapter() does that.
  void add_verse(VerseId id, std::string_view text, bool omitted = false) {
    run("INSERT INTO verses(id, text, omitted, chapter_id) VALUES (?1, ?2, ?3, ?4)", std::int64_t{id},
        std::string(text), std::int64_t{omitted ? 1 : 0}, std::int64_t{id / 1000});
    run("INSERT INTO verses_fts(rowid, text) VALUES (?1, ?2)", std::int64_t{id}, std::string(text));
  }

  // A chapter row and every verse the canon counts, each with text "<prefix> <verse>".
  void add_chapter(std::uint8_t book, std::uint16_t chapter, std::string_view prefix = "verse") {
    run("INSERT INTO chapters(id) VALUES (?1)", chapter_key(book, chapter));
    // value() needs a chapter the canon knows, so book and chapter must be real ones.
    const auto n = canon::verse_count(book, chapter).value();
    for (std::uint16_t v = 1; v <= n; ++v) {
      const VerseId id = make_verse_id(book, chapter, v);
      add_verse(id, std::string(prefix) + " " + std::to_string(v), canon::is_omitted(id));
    }
  }

  // Replaces an existing key, so a test can write a full set first and then override one value.
  void meta(std::string_view key, std::string_view value) {
    run("INSERT OR REPLACE INTO content_meta(key, value) VALUES (?1, ?2)", std::string(key), std::string(value));
  }

  void add_topic(std::int64_t id, std::optional<std::int64_t> parent, std::string_view name, std::string_view path,
                 std::int64_t depth) {
    // A parent of nullopt is bound as NULL, which marks a root topic.
    run("INSERT INTO topics VALUES (?1, ?2, ?3, ?4, ?5)", id, parent, std::string(name), std::string(path), depth);
    run("INSERT INTO topics_fts(rowid, path) VALUES (?1, ?2)", id, std::string(path));
  }

  // Assigning an empty connection closes the writer. This has to come before reading, because the
  // content opener uses immutable=1, under which SQLite does not look for changes made by others.
  void finish() { rw_ = db::Connection(); }

  // On failure the test is marked failed and gets an empty connection, since a function that
  // returns a value cannot use ASSERT.
  db::Connection open() {
    finish();
    auto c = content::open::open(file_);
    EXPECT_TRUE(c.ok()) << (c.ok() ? "" : c.error().message());
    return c.ok() ? std::move(c).value() : db::Connection();
  }

  const std::filesystem::path& file() const { return file_; }
  const std::filesystem::path& dir() const { return dir_.path(); }
  db::Connection& writer() { return rw_; }

 private:
  // Overloads pick the SQLite type from the C++ type. There is none for string_view, which does
  // not convert to std::string by itself, so the helpers above wrap such values in std::string.
  static void bind(db::Statement& st, int i, std::int64_t v) { ASSERT_TRUE(st.bind_int(i, v).ok()); }
  static void bind(db::Statement& st, int i, int v) { ASSERT_TRUE(st.bind_int(i, v).ok()); }
  static void bind(db::Statement& st, int i, const std::string& v) { ASSERT_TRUE(st.bind_text(i, v).ok()); }
  static void bind(db::Statement& st, int i, const char* v) { ASSERT_TRUE(st.bind_text(i, v).ok()); }
  static void bind(db::Statement& st, int i, std::nullptr_t) { ASSERT_TRUE(st.bind_null(i).ok()); }
  static void bind(db::Statement& st, int i, const std::optional<std::int64_t>& v) {
    ASSERT_TRUE(st.bind_opt_int(i, v).ok());
  }

  // Members are initialised in this order, and file_ is built from dir_.path(), so dir_ must stay
  // first. Destruction runs in reverse, closing the writer before the folder is removed.
  TempDir dir_;
  std::filesystem::path file_;
  db::Connection rw_;
};

}  // namespace ostrane::testing_content
