/*
 * Checks how rows of content_meta become typed metadata and credits, and the exact wording of the
 * errors when they cannot. The database tests write a full set of keys, spoil one or two of them,
 * and only then open the file for reading. The parsing tests call parse_edition, parse_number and
 * debug_form directly, without a database. Error messages are compared as text, so a change of
 * wording in the readers shows up here.
 */
#include <gtest/gtest.h>

#include "content/meta.hpp"
#include "content_fixture.hpp"

using namespace ostrane;
using ostrane::testing_content::Fixture;

namespace {

// Writes a complete, valid set of keys, so that a test which then removes or changes one knows
// what caused the failure. The edition is a parameter because it decides whether the compilation
// credit is read.
void full_meta(Fixture& fx, std::string_view edition) {
  fx.meta("edition", edition);
  fx.meta("schema_version", "3");
  fx.meta("source_tag", " v1 ");
  fx.meta("source_commit", "abc123");
  fx.meta("built_at", "2026-01-02T03:04:05Z");
  fx.meta("verses_sha256", std::string(64, 'a'));
  // Numbers are stored as text here, and the reader turns them into 32-bit values.
  fx.meta("verse_count", "31102");
  fx.meta("attribution_scripture_text", "Scripture text");
  fx.meta("attribution_this_edition", "This edition");
  fx.meta("attribution_compilation", "Compilation");
  fx.meta("attribution_typography", "Typography");
}

}  // namespace

TEST(ContentMeta, ReadsEveryFieldAsStored) {
  Fixture fx;
  full_meta(fx, "reference");
  auto conn = fx.open();
  auto m = content::meta::read_content_meta(conn);
  // Stops the test before m is dereferenced, as a failed result holds no value to compare.
  ASSERT_TRUE(m.ok()) << m.error().message();
  EXPECT_EQ(m->edition, model::Edition::Reference);
  EXPECT_EQ(m->schema_version, 3u);
  EXPECT_EQ(m->source_tag, " v1 ");  // not trimmed
  EXPECT_EQ(m->source_commit, "abc123");
  EXPECT_EQ(m->built_at, "2026-01-02T03:04:05Z");
  EXPECT_EQ(m->verses_sha256, std::string(64, 'a'));
  EXPECT_EQ(m->verse_count, 31102u);
  auto c = content::meta::read_credits(conn);
  ASSERT_TRUE(c.ok()) << c.error().message();
  EXPECT_EQ(c->scripture_text, "Scripture text");
  EXPECT_EQ(c->this_edition, "This edition");
  EXPECT_EQ(c->compilation, std::optional<std::string>("Compilation"));
  EXPECT_EQ(c->typography, "Typography");
}

TEST(ContentMeta, ReaderEditionHasNoCompilation) {
  Fixture fx;
  full_meta(fx, "reader");
  auto conn = fx.open();
  auto c = content::meta::read_credits(conn);
  ASSERT_TRUE(c.ok()) << c.error().message();
  EXPECT_FALSE(c->compilation.has_value());  // stored, but not read for this edition
  // The JSON keeps the compilation key with null instead of leaving it out, so the set of keys is
  // the same for both editions.
  EXPECT_EQ(model::to_json(*c),
            R"({"scriptureText":"Scripture text","thisEdition":"This edition","compilation":null,"typography":"Typography"})");
}

TEST(ContentMeta, AbsentKeysAreReportedInReadingOrder) {
  {
    Fixture fx;
    full_meta(fx, "reference");
    // Only the credits of the reference edition need this key, so read_content_meta still succeeds
    // while read_credits fails.
    fx.run("DELETE FROM content_meta WHERE key = 'attribution_compilation'");
    auto conn = fx.open();
    ASSERT_TRUE(content::meta::read_content_meta(conn).ok());
    auto c = content::meta::read_credits(conn);
    ASSERT_FALSE(c.ok());
    EXPECT_EQ(c.error().message(), "no such record: content_meta.attribution_compilation");
  }
  {
    // source_commit is not shown in the credits, yet its absence fails them too.
    Fixture fx;
    full_meta(fx, "reader");
    // With two keys gone the error names source_commit, the one read first. Reordering the reads
    // would change this message.
    fx.run("DELETE FROM content_meta WHERE key IN ('source_commit', 'verse_count')");
    auto conn = fx.open();
    auto m = content::meta::read_content_meta(conn);
    ASSERT_FALSE(m.ok());
    EXPECT_EQ(m.error().message(), "no such record: content_meta.source_commit");
    auto c = content::meta::read_credits(conn);
    ASSERT_FALSE(c.ok());
    EXPECT_EQ(c.error().message(), "no such record: content_meta.source_commit");
  }
  {
    Fixture fx;
    full_meta(fx, "reader");
    // The row exists but its value is NULL. That counts as a Sqlite error, unlike an absent row,
    // which gives "no such record".
    fx.run("UPDATE content_meta SET value = NULL WHERE key = 'built_at'");
    auto conn = fx.open();
    auto m = content::meta::read_content_meta(conn);
    ASSERT_FALSE(m.ok());
    EXPECT_EQ(m.error().kind(), Error::Kind::Sqlite);
  }
}

TEST(ContentMeta, EditionNamesAreExactAfterJsonDecoding) {
  using model::Edition;
  EXPECT_EQ(content::meta::parse_edition("reader").value(), Edition::Reader);
  EXPECT_EQ(content::meta::parse_edition("reference").value(), Edition::Reference);
  EXPECT_EQ(content::meta::parse_edition("r\\u0065ader").value(), Edition::Reader);
  // The first three decode to themselves but match no edition name, as case and spaces count. The
  // others are not valid inside a JSON string: a bare quote, a backslash at the end and a raw tab.
  for (const char* bad : {"Reader", "reader ", "", "re\"ader", "\"", "reader\\", "x\ty"}) {
    auto r = content::meta::parse_edition(bad);
    ASSERT_FALSE(r.ok()) << bad;
    EXPECT_EQ(r.error().kind(), Error::Kind::TextShape);
    const std::string prefix = "text shape at content_meta.edition: " + content::meta::debug_form(bad) +
                               " is not a contract Edition: ";
    // rfind with position 0 tests that the message starts with the prefix. The reason after it
    // differs from case to case, so it is not compared here; one full message is checked below.
    EXPECT_EQ(r.error().message().rfind(prefix, 0), 0u) << r.error().message();
  }
  EXPECT_EQ(content::meta::parse_edition("Reader").error().message(),
            "text shape at content_meta.edition: \"Reader\" is not a contract Edition: unknown variant `Reader`, "
            "expected `reference` or `reader`");
}

TEST(ContentMeta, DebugFormEscapes) {
  EXPECT_EQ(content::meta::debug_form("a\"b\\c\td\re\nf"), R"("a\"b\\c\td\re\nf")");
  EXPECT_EQ(content::meta::debug_form(std::string("\x01z\x7f", 3)), R"("\u{1}z\u{7f}")");
  // The two bytes of a valid non-ASCII character pass through unescaped.
  EXPECT_EQ(content::meta::debug_form("\xC3\xA9"), "\"\xC3\xA9\"");
}

TEST(ContentMeta, NumbersAreUnsigned32BitDecimals) {
  struct Case {
    const char* stored;
    // Without a value the parse must fail, and the message must end with reason.
    std::optional<std::uint32_t> value;
    const char* reason;
  };
  // 4294967295 is 2^32 - 1, the largest value accepted, and one more is too large. One leading
  // plus and leading zeros are allowed. Spaces, a minus sign, a decimal point and separators are
  // invalid digits, and so is a plus with nothing after it, while an empty string has a reason of
  // its own.
  const Case cases[] = {
      {"7", 7, nullptr},
      {"+7", 7, nullptr},
      {"0007", 7, nullptr},
      {"4294967295", 4294967295u, nullptr},
      {"4294967296", std::nullopt, "number too large to fit in target type"},
      {"99999999999999999999999", std::nullopt, "number too large to fit in target type"},
      {"", std::nullopt, "cannot parse integer from empty string"},
      {"+", std::nullopt, "invalid digit found in string"},
      {" 7", std::nullopt, "invalid digit found in string"},
      {"7 ", std::nullopt, "invalid digit found in string"},
      {"-7", std::nullopt, "invalid digit found in string"},
      {"7.0", std::nullopt, "invalid digit found in string"},
      {"1_000", std::nullopt, "invalid digit found in string"},
      {"++7", std::nullopt, "invalid digit found in string"},
  };
  for (const auto& c : cases) {
    auto r = content::meta::parse_number("schema_version", c.stored);
    if (c.value) {
      ASSERT_TRUE(r.ok()) << c.stored;
      EXPECT_EQ(*r, *c.value);
    } else {
      ASSERT_FALSE(r.ok()) << c.stored;
      EXPECT_EQ(r.error().message(), std::string("text shape at content_meta.schema_version: ") +
                                         content::meta::debug_form(c.stored) + " is not a number: " + c.reason);
    }
  }
}

TEST(ContentMeta, BadNumberInTheDatabase) {
  Fixture fx;
  full_meta(fx, "reference");
  // Overrides the valid count written by full_meta. The message must carry this key's name through
  // read_content_meta, not just from a direct call to parse_number.
  fx.meta("verse_count", "-1");
  auto conn = fx.open();
  auto m = content::meta::read_content_meta(conn);
  ASSERT_FALSE(m.ok());
  EXPECT_EQ(m.error().message(), "text shape at content_meta.verse_count: \"-1\" is not a number: invalid digit found in string");
}
