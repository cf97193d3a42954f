/*
 * Checks the digest over a content database's verses, the verdict built on it, and the JSON record
 * that lets a later start skip the work. verses_sha256 hashes the rows in id order; verify
 * compares the result with the digest the caller expects and with the one recorded in
 * content_meta. verify_once_per_install wraps this: a record that matches the file's identity and
 * the expected digest is a hit, and otherwise the full check runs and writes a new record only if
 * it passes. The tests tell the paths apart by damaging the content or by comparing the cache
 * file's bytes before and after.
 */
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <fstream>
#include <iterator>

#include "content_fixture.hpp"
#include "text/digest.hpp"
#include "verify/verify.hpp"

using namespace ostrane;
using ostrane::testing_content::Fixture;
using ostrane::testing_content::TempDir;
using verify::Unverified;

namespace {

const std::string TWO_ROWS = "1001001\tIn\n1001002\t\n";

// Two verses whose digest the content database also records.
void two_verses(Fixture& fx) {
  fx.add_verse(1001001, "In");
  fx.add_verse(1001002, "");
  fx.meta("verses_sha256", text::sha256_hex(TWO_ROWS));
}

std::string read_file(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Truncates and writes in place. The stream closes with the statement, so no late write can change
// a time set afterwards.
void write_file(const std::filesystem::path& p, const std::string& s) { std::ofstream(p, std::ios::binary) << s; }

// Like passed below, returns null when the outcome is of the other kind. The pointer reaches into
// the outcome, which has to outlive it.
const Unverified* failure(const verify::Outcome& o) { return std::get_if<Unverified>(&o); }
const verify::VerifiedContent* passed(const verify::Outcome& o) { return std::get_if<verify::VerifiedContent>(&o); }

// Has to follow the last write to the file, since writing sets a new time.
void set_mtime(const std::filesystem::path& p, std::int64_t sec, long nsec) {
  const timespec times[2] = {{sec, nsec}, {sec, nsec}};
  ASSERT_EQ(::utimensat(AT_FDCWD, p.c_str(), times, 0), 0);
}

}  // namespace

// The rows make 11 + 9 bytes: 1001001, tab, In and line feed, then 1001002, tab and line feed. The
// literal hex pieces tie the digest to a fixed value, so an error in sha256_hex cannot cancel out
// by standing on both sides of a comparison.
TEST(VerifyDigest, HashesIdTabTextLineFeedPerRow) {
  EXPECT_EQ(TWO_ROWS.size(), 20u);
  const std::string expected = text::sha256_hex(TWO_ROWS);
  EXPECT_EQ(expected.substr(0, 8), "856b88e4");
  EXPECT_EQ(expected.substr(60), "6977");
  Fixture fx;
  fx.add_verse(1001002, "");  // row order comes from the ids, not insertion
  fx.add_verse(1001001, "In");
  auto conn = fx.open();
  auto d = verify::verses_sha256(conn);
  ASSERT_TRUE(d.ok()) << d.error().message();
  EXPECT_EQ(d->hex, expected);
  EXPECT_EQ(d->rows, 2u);
}

// A negative id is hashed with its sign and sorts first. The row added with true still contributes
// its id, tab and line feed, so leaving it out would change the digest.
TEST(VerifyDigest, OmittedRowsAndNegativeIdsCount) {
  Fixture fx;
  fx.add_verse(-5, "x");
  fx.add_verse(40017021, "", true);
  auto conn = fx.open();
  EXPECT_EQ(verify::verses_sha256(conn)->hex, text::sha256_hex("-5\tx\n40017021\t\n"));
}

// Where several verdicts could apply, the kind shows which check comes first: an empty table is
// NoVerses although its digest would differ too. In TextDiffers, first is the computed digest and
// second the expected one; in DigestDiffers, first is the recorded one.
TEST(VerifyCheck, OutcomesInOrder) {
  const std::string good = text::sha256_hex(TWO_ROWS);
  {
    Fixture fx;
    fx.meta("verses_sha256", good);
    auto conn = fx.open();
    auto o = verify::verify(conn, fx.file().string(), good);
    ASSERT_NE(failure(o), nullptr);
    EXPECT_EQ(failure(o)->kind, Unverified::Kind::NoVerses);
  }
  {
    Fixture fx;
    two_verses(fx);
    auto conn = fx.open();
    const std::string other(64, 'b');
    auto o = verify::verify(conn, fx.file().string(), other);
    ASSERT_NE(failure(o), nullptr);
    EXPECT_EQ(failure(o)->kind, Unverified::Kind::TextDiffers);
    EXPECT_EQ(failure(o)->first, good);
    EXPECT_EQ(failure(o)->second, other);
    auto pass = verify::verify(conn, fx.file().string(), good);
    ASSERT_NE(passed(pass), nullptr);
    EXPECT_EQ(passed(pass)->path(), fx.file().string());
    EXPECT_EQ(passed(pass)->sha(), good);
  }
  // A missing row, a missing table, NULL and a number all count as no recorded digest, even though
  // the verses themselves match the expected one.
  for (const char* damage : {"DELETE FROM content_meta", "DROP TABLE content_meta",
                             "UPDATE content_meta SET value = NULL", "UPDATE content_meta SET value = 5"}) {
    Fixture fx;
    two_verses(fx);
    fx.exec(damage);
    auto conn = fx.open();
    auto o = verify::verify(conn, fx.file().string(), good);
    ASSERT_NE(failure(o), nullptr) << damage;
    EXPECT_EQ(failure(o)->kind, Unverified::Kind::DigestUnrecorded) << damage;
  }
  {
    Fixture fx;
    two_verses(fx);
    std::string upper = good;
    // The same digest in capitals is refused, because the comparison does not fold case. The cast
    // is needed since toupper is undefined for a negative char.
    for (auto& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    fx.meta("verses_sha256", upper);
    auto conn = fx.open();
    auto o = verify::verify(conn, fx.file().string(), good);
    ASSERT_NE(failure(o), nullptr);
    EXPECT_EQ(failure(o)->kind, Unverified::Kind::DigestDiffers);
    EXPECT_EQ(failure(o)->first, upper);
    EXPECT_EQ(failure(o)->second, good);
  }
  {
    Fixture fx;
    two_verses(fx);
    // A NULL text is an error, not an empty verse: this same row holds an empty text in the blocks
    // above and passes.
    fx.run("UPDATE verses SET text = NULL WHERE id = 1001002");
    auto conn = fx.open();
    auto o = verify::verify(conn, fx.file().string(), good);
    ASSERT_NE(failure(o), nullptr);
    EXPECT_EQ(failure(o)->kind, Unverified::Kind::Unreadable);
    EXPECT_EQ(failure(o)->first.find("SQLite error"), std::string::npos);  // the binding's own text
    EXPECT_FALSE(failure(o)->first.empty());
  }
}

TEST(VerifyCache, PrettyFormAndReading) {
  verify::CacheRecord r{"/a \"b\"/bsb.sqlite", 42, 1700000000123456789u, "abc"};
  const std::string text = verify::cache_text(r);
  EXPECT_EQ(text,
            "{\n  \"path\": \"/a \\\"b\\\"/bsb.sqlite\",\n  \"len\": 42,\n  \"mtime_ns\": 1700000000123456789,\n"
            "  \"verses_sha256\": \"abc\"\n}");
  auto back = verify::parse_cache(text);
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(back->path, r.path);
  EXPECT_EQ(back->len, 42u);
  EXPECT_TRUE(back->mtime_ns == r.mtime_ns);
  EXPECT_EQ(back->verses_sha256, "abc");
  // A time past 64 bits of nanoseconds (after the year 2554) survives the round trip.
  const verify::CacheRecord wide{"p", 1, static_cast<unsigned __int128>(1) << 100, "s"};
  const auto wide_back = verify::parse_cache(verify::cache_text(wide));
  ASSERT_TRUE(wide_back.has_value());
  EXPECT_TRUE(wide_back->mtime_ns == wide.mtime_ns);

  struct Case {
    const char* text;
    bool reads;
  };
  // Object members may come in any order and unknown ones are skipped, but each of the four must
  // be there exactly once with the right type. The array form goes by position and takes exactly
  // four values. Numbers must be written as plain non-negative integers, so 1.0 and 1e24 are
  // refused although their values are whole. len has 64 bits, and 18446744073709551616 is 2^64,
  // one too many.
  const Case cases[] = {
      {R"({"path":"p","len":1,"mtime_ns":2,"verses_sha256":"s"})", true},
      {R"( { "verses_sha256":"s", "mtime_ns":2, "len":1, "path":"p", "extra":[{}] } )", true},
      {R"(["p",1,2,"s"])", true},
      {R"(["p",1,2])", false},
      {R"(["p",1,2,"s",5])", false},
      {R"({"path":"p","mtime_ns":2,"verses_sha256":"s"})", false},
      {R"({"path":"p","len":"1","mtime_ns":2,"verses_sha256":"s"})", false},
      {R"({"path":"p","len":-1,"mtime_ns":2,"verses_sha256":"s"})", false},
      {R"({"path":"p","len":1.0,"mtime_ns":2,"verses_sha256":"s"})", false},
      // mtime_ns is 128 bits wide: past 64 bits it still reads, past 128 it does not.
      {R"({"path":"p","len":1,"mtime_ns":1000000000000000000000000,"verses_sha256":"s"})", true},
      {R"(["p",1,340282366920938463463374607431768211455,"s"])", true},
      {R"({"path":"p","len":1,"mtime_ns":340282366920938463463374607431768211456,"verses_sha256":"s"})", false},
      {R"({"path":"p","len":1,"mtime_ns":1e24,"verses_sha256":"s"})", false},
      {R"({"path":"p","len":1,"mtime_ns":2.5,"verses_sha256":"s"})", false},
      {R"({"path":"p","len":18446744073709551616,"mtime_ns":2,"verses_sha256":"s"})", false},
      {R"({"path":"p","len":1,"len":1,"mtime_ns":2,"verses_sha256":"s"})", false},
      {R"({"path":"p","len":1,"mtime_ns":2,"verses_sha256":"s"} x)", false},
      {R"({"path":null,"len":1,"mtime_ns":2,"verses_sha256":"s"})", false},
      {"", false},
      {"\"text\"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(verify::parse_cache(c.text).has_value(), c.reads) << c.text;
}

// The steps cannot be reordered: each starts from the content file and the cache that the step
// before left behind.
TEST(VerifyOnce, CacheStateMachine) {
  Fixture fx;
  two_verses(fx);
  fx.finish();
  TempDir data;
  // The directory nested does not exist yet, so the first passing check has to create it.
  const auto cache = data.path() / "nested" / "content-verified.json";
  const std::string good = text::sha256_hex(TWO_ROWS);

  // First start: full check, cache written with the identity.
  auto first = verify::verify_once_per_install(cache, fx.file(), good);
  ASSERT_NE(passed(first), nullptr);
  EXPECT_EQ(passed(first)->sha(), good);
  const auto id = verify::identity(fx.file()).value();
  auto rec = verify::read_cache(cache);
  ASSERT_TRUE(rec.has_value());
  EXPECT_EQ(rec->path, fx.file().string());
  EXPECT_EQ(rec->len, id.len);
  EXPECT_TRUE(rec->mtime_ns == id.mtime_ns);
  EXPECT_EQ(rec->verses_sha256, good);

  // Second start: a hit that never opens the file. Damage the content but keep its identity.
  const std::string original = read_file(fx.file());
  // Taken before the overwrite, which would replace the time that the cache record holds.
  struct stat st {};
  ASSERT_EQ(::stat(fx.file().c_str(), &st), 0);
  // Zeros of the same length, with the time put back, keep the identity but are no SQLite
  // database, so a pass can come only from the cache.
  write_file(fx.file(), std::string(original.size(), '\0'));
  set_mtime(fx.file(), st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
  const std::string cache_before = read_file(cache);
  auto hit = verify::verify_once_per_install(cache, fx.file(), good);
  ASSERT_NE(passed(hit), nullptr);
  EXPECT_EQ(read_file(cache), cache_before);

  // Another expected digest (a newer build) is no hit: the damaged file is read and refused,
  // and the failed check leaves the cache as it was.
  auto other = verify::verify_once_per_install(cache, fx.file(), std::string(64, 'c'));
  ASSERT_NE(failure(other), nullptr);
  EXPECT_EQ(failure(other)->kind, Unverified::Kind::Unreadable);
  EXPECT_EQ(read_file(cache), cache_before);

  // Restored content with a new time: full check, cache rewritten with the new time.
  write_file(fx.file(), original);
  // The record must then hold (seconds + 100) * 1,000,000,000 + 5; the 5 shows that the
  // nanoseconds are kept.
  set_mtime(fx.file(), st.st_mtim.tv_sec + 100, 5);
  auto touched = verify::verify_once_per_install(cache, fx.file(), good);
  ASSERT_NE(passed(touched), nullptr);
  rec = verify::read_cache(cache);
  ASSERT_TRUE(rec.has_value());
  EXPECT_TRUE(rec->mtime_ns == static_cast<unsigned __int128>(st.st_mtim.tv_sec + 100) * 1'000'000'000u + 5);

  // An extra member still hits; a missing "len" or a string "len" is no cache (full check).
  write_file(cache, R"({"path":")" + fx.file().string() + R"(","len":)" + std::to_string(rec->len) +
                        R"(,"mtime_ns":)" + std::to_string(static_cast<std::uint64_t>(rec->mtime_ns)) +
                        R"(,"verses_sha256":")" + good + R"(","x":1})");
  // A rewrite would drop the extra member x, so equal bytes prove that the hit wrote nothing.
  const std::string with_extra = read_file(cache);
  ASSERT_NE(passed(verify::verify_once_per_install(cache, fx.file(), good)), nullptr);
  EXPECT_EQ(read_file(cache), with_extra);  // a hit does not rewrite
  write_file(cache, R"({"path":"x"})");
  ASSERT_NE(passed(verify::verify_once_per_install(cache, fx.file(), good)), nullptr);
  EXPECT_TRUE(verify::read_cache(cache).has_value());  // the pass wrote a fresh record
}

TEST(VerifyOnce, FailuresNeverTouchTheCache) {
  Fixture fx;
  two_verses(fx);
  fx.finish();
  TempDir data;
  const auto cache = data.path() / "content-verified.json";
  write_file(cache, "previous contents");
  // The cache text is not JSON and gives no hit, so the full check runs and finds another digest
  // than the expected one.
  auto o = verify::verify_once_per_install(cache, fx.file(), std::string(64, 'd'));
  ASSERT_NE(failure(o), nullptr);
  EXPECT_EQ(failure(o)->kind, Unverified::Kind::TextDiffers);
  EXPECT_EQ(read_file(cache), "previous contents");

  // A missing content file is reported with the SQLite prefix, unlike the unreadable row in
  // OutcomesInOrder, whose message comes without it.
  auto missing = verify::verify_once_per_install(cache, data.path() / "none.sqlite", std::string(64, 'd'));
  ASSERT_NE(failure(missing), nullptr);
  EXPECT_EQ(failure(missing)->kind, Unverified::Kind::Unreadable);
  EXPECT_EQ(failure(missing)->first.rfind("SQLite error: ", 0), 0u);
  EXPECT_EQ(read_file(cache), "previous contents");
}

// mtime_ns is unsigned, so a time of -100 seconds gives no identity. The check still passes on the
// text, but there is nothing to record, so the second round is a full check again.
TEST(VerifyOnce, TimeBeforeTheEpochIsNeverCached) {
  Fixture fx;
  two_verses(fx);
  fx.finish();
  set_mtime(fx.file(), -100, 0);
  auto id = verify::identity(fx.file());
  ASSERT_FALSE(id.ok());
  EXPECT_EQ(id.error().message(), "I/O error: modification time precedes the epoch");
  TempDir data;
  const auto cache = data.path() / "content-verified.json";
  const std::string good = text::sha256_hex(TWO_ROWS);
  for (int i = 0; i < 2; ++i) {
    ASSERT_NE(passed(verify::verify_once_per_install(cache, fx.file(), good)), nullptr);
    EXPECT_FALSE(std::filesystem::exists(cache));
  }
}
