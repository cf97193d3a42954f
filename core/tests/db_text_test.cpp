/*
 * Checks the SQLite wrapper, the UTF-8 routines and the digest and id functions on small fixed
 * inputs. The column, text and transaction tests take a fresh connection from memory(), create a
 * table through exec, then prepare a statement and step it before reading columns. Malformed text
 * makes a column read fail and a scalar count come back empty, while to_valid_utf8 repairs it.
 */
#include <gtest/gtest.h>

#include "db/sqlite.hpp"
#include "text/digest.hpp"
#include "text/utf8.hpp"

using namespace ostrane;

namespace {
// Each :memory: connection has a database of its own that ends with it, so tests share no tables.
db::Connection memory() {
  auto c = db::Connection::open(":memory:", SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
  EXPECT_TRUE(c.ok());
  return std::move(c).value();
}
}  // namespace

TEST(Sqlite, ColumnReadsAreStrictAboutStorageClass) {
  auto db = memory();
  // The columns have no declared type, so SQLite keeps values in the class they were inserted
  // with; an INTEGER column would turn the text '1' into a number and the check on it would lose
  // its point.
  ASSERT_TRUE(db.exec("CREATE TABLE t(a, b, c, d); INSERT INTO t VALUES (1, 'x', NULL, 2.5);"
                      "INSERT INTO t VALUES ('1', X'FF', 3, 'y')").ok());
  auto st = db.prepare("SELECT a, b, c, d FROM t ORDER BY rowid").value();
  ASSERT_TRUE(st.step().value());
  EXPECT_EQ(st.column_int(0).value(), 1);
  EXPECT_EQ(st.column_text(1).value(), "x");
  EXPECT_FALSE(st.column_text(0).ok());  // a number where text is read
  EXPECT_FALSE(st.column_text(2).ok());  // NULL where text is read
  EXPECT_FALSE(st.column_opt_text(2).value().has_value());
  EXPECT_FALSE(st.column_int(3).ok());
  EXPECT_FALSE(st.column_int(9).ok());
  ASSERT_TRUE(st.step().value());
  EXPECT_FALSE(st.column_int(0).ok());  // text '1' is not coerced
  EXPECT_EQ(st.column_text(1).error().kind(), Error::Kind::Sqlite);  // a blob
  EXPECT_FALSE(st.step().value());
}

TEST(Sqlite, TextWithInvalidUtf8OrNulIsHandledByLength) {
  auto db = memory();
  ASSERT_TRUE(db.exec("CREATE TABLE t(a)").ok());
  auto ins = db.prepare("INSERT INTO t VALUES (?1)").value();
  // The length is given because a plain C string would end at the NUL, leaving "a".
  const std::string with_nul("a\0b", 3);
  ASSERT_TRUE(ins.bind_text(1, with_nul).ok());
  ASSERT_TRUE(ins.run().ok());
  // SQLite refuses new bindings on a stepped statement until it is reset.
  ASSERT_TRUE(ins.reset().ok());
  // C3 announces a two-byte sequence, but 28 is not a continuation byte. Binding accepts the text;
  // the column read below is what fails.
  ASSERT_TRUE(ins.bind_text(1, "\xC3\x28").ok());
  ASSERT_TRUE(ins.run().ok());
  auto st = db.prepare("SELECT a FROM t ORDER BY rowid").value();
  ASSERT_TRUE(st.step().value());
  EXPECT_EQ(st.column_text(0).value(), with_nul);
  ASSERT_TRUE(st.step().value());
  EXPECT_FALSE(st.column_text(0).ok());
}

TEST(Sqlite, TransactionRollsBackUnlessCommitted) {
  auto db = memory();
  ASSERT_TRUE(db.exec("CREATE TABLE t(a)").ok());
  {
    // Nothing commits in this block, so leaving it rolls the row back; that is why the final list
    // is "2" and does not contain 1.
    auto tx = db::Transaction::begin(db).value();
    ASSERT_TRUE(db.exec("INSERT INTO t VALUES (1)").ok());
  }
  EXPECT_FALSE(db.in_transaction());
  {
    auto tx = db::Transaction::begin(db, db::Transaction::Kind::Immediate).value();
    ASSERT_TRUE(db.exec("INSERT INTO t VALUES (2)").ok());
    ASSERT_TRUE(tx.commit().ok());
  }
  auto st = db.prepare("SELECT group_concat(a) FROM t").value();
  ASSERT_TRUE(st.step().value());
  EXPECT_EQ(st.column_text(0).value(), "2");
}

TEST(Sqlite, FailedOpenReportsTheError) {
  auto c = db::Connection::open("/nonexistent-dir/x.sqlite", SQLITE_OPEN_READONLY);
  ASSERT_FALSE(c.ok());
  EXPECT_EQ(c.error().kind(), Error::Kind::Sqlite);
}

TEST(Utf8, DecodingIsStrict) {
  struct Case { std::string text; std::optional<std::size_t> count; };
  const Case cases[] = {
      {"", 0u},
      {"abc", 3u},
      {"\xC3\xA9t\xC3\xA9", 3u},
      {"\xF0\x9F\x98\x80", 1u},
      {"\xC0\xAF", std::nullopt},          // overlong
      {"\xED\xA0\x80", std::nullopt},      // surrogate
      {"\xF4\x90\x80\x80", std::nullopt},  // past U+10FFFF
      {"\xE2\x82", std::nullopt},          // truncated
      {"\x80", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(text::count_scalars(c.text), c.count) << c.text;
  // Scalar 2 is b; it follows one byte for a and two for é, hence offset 3.
  EXPECT_EQ(text::byte_offset_of_scalar("a\xC3\xA9" "b", 2), 3u);
  EXPECT_EQ(text::byte_offset_of_scalar("ab", 3), std::nullopt);
  const std::string R = "\xEF\xBF\xBD";  // U+FFFD
  struct Repair { std::string in, out; };
  const Repair repairs[] = {
      {"a\xFF" "b", "a" + R + "b"},
      {"\xED\xA0\x80", R + R + R},      // a surrogate: no valid prefix beyond the lead
      {"\x80\x80", R + R},               // each stray continuation byte
      {"\xE2\x82" "x", R + "x"},          // a truncated sequence is one maximal subpart
      {"\xF0\x9F\x98", R},
      {"\xF4\x90\x80\x80", R + R + R + R},
      {"ok \xC3\xA9", "ok \xC3\xA9"},
  };
  for (const auto& r : repairs) EXPECT_EQ(text::to_valid_utf8(r.in), r.out) << r.in;
  EXPECT_TRUE(text::is_valid_utf8(text::to_valid_utf8("\xE2\x82\xC3\x28\xF0\x9F")));
}

TEST(Digest, Sha256AndUuidV7) {
  EXPECT_EQ(text::sha256_hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  text::Sha256 h;
  h.update("a");
  h.update("bc");
  EXPECT_EQ(h.hex_digest(), text::sha256_hex("abc"));
  // The time fills the first 48 bits, here twelve hex digits with a dash after the eighth.
  // Position 14 holds the version and position 19 the variant, whose top bits 10 leave 8, 9, a or
  // b.
  const std::string id = text::uuid_v7(0x0123456789AB);
  ASSERT_EQ(id.size(), 36u);
  EXPECT_EQ(id.substr(0, 13), "01234567-89ab");
  EXPECT_EQ(id[14], '7');
  EXPECT_NE(std::string("89ab").find(id[19]), std::string::npos);
  // The same time twice must still give two different ids.
  EXPECT_NE(text::uuid_v7(1), text::uuid_v7(1));
}
