// Word rules, colour keys, digests and the anchor check.
#include <gtest/gtest.h>

#include "store_fixture.hpp"
#include "user/anchors.hpp"
#include "user/words.hpp"

#include <vector>

using namespace ostrane;
using namespace ostrane::user;
using std::nullopt;
using std::optional;

namespace {
const std::string GEN = "In the beginning God";  // "the" 3..6, "beginning" 7..16
}

TEST(StoreWords, Snap) {
  struct Case {
    std::uint32_t start, end;
    optional<Span> want;
  };
  const Case cases[] = {
      {4, 9, Span{3, 16}}, {3, 6, Span{3, 6}}, {2, 3, nullopt},   {5, 5, nullopt},
      {30, 40, nullopt},   {6, 2, nullopt},    {0, 99, Span{0, 20}}, {16, 17, nullopt},
      {15, 18, Span{7, 20}},
  };
  for (const Case& c : cases) EXPECT_EQ(words::snap(GEN, c.start, c.end), c.want) << c.start << ".." << c.end;
  // Offsets count scalar values, and no-break spaces separate words.
  const std::string wide = "\xC3\xA9t\xC3\xA9\xC2\xA0\xF0\x9F\x98\x80x y";  // "été", NBSP, emoji x, space, y
  EXPECT_EQ(words::snap(wide, 1, 2), (Span{0, 3}));
  EXPECT_EQ(words::snap(wide, 4, 5), (Span{4, 6}));
}

TEST(StoreWords, CoversEveryWordAndSlice) {
  EXPECT_TRUE(words::covers_every_word(GEN, Span{0, 20}));
  EXPECT_FALSE(words::covers_every_word(GEN, Span{3, 20}));
  EXPECT_TRUE(words::covers_every_word(" a b ", Span{1, 4}));
  EXPECT_TRUE(words::covers_every_word("", Span{0, 0}));
  EXPECT_FALSE(words::covers_every_word(" a b ", Span{2, 4}));

  EXPECT_EQ(words::slice(GEN, 3, 16), "the beginning");
  EXPECT_EQ(words::slice(GEN, 3, 21), nullopt);
  EXPECT_EQ(words::slice(GEN, 5, 4), nullopt);
  EXPECT_EQ(words::slice(GEN, 4, 4), "");
  EXPECT_EQ(words::slice(GEN, 0, 20), GEN);
  EXPECT_EQ(words::slice("a\xE2\x80\x94" "b", 1, 3), "\xE2\x80\x94" "b");
}

TEST(StoreWords, Locate) {
  // "God" once as a word and once as the start of "Godly": only the word counts.
  EXPECT_EQ(words::locate("Godly men know God", "God", 0), (Span{15, 18}));
  // A four-letter word at 0 and at 9 of a 13-character text.
  const std::string two = "love and love";
  EXPECT_EQ(words::locate(two, "love", 9), (Span{9, 13}));
  EXPECT_EQ(words::locate(two, "love", 3), nullopt);
  EXPECT_EQ(words::locate(two, "love", 0), (Span{0, 4}));
  // A quote beginning with a comma may follow a letter; letters may not match inside a word.
  EXPECT_EQ(words::locate("Lord, my God", ", my", 0), (Span{4, 8}));
  EXPECT_EQ(words::locate("beginning", "gin", 0), nullopt);
  EXPECT_EQ(words::locate(GEN, "", 0), nullopt);
  EXPECT_EQ(words::locate("ab", "abc", 0), nullopt);
  EXPECT_EQ(words::locate(GEN, "the beginning", 3), (Span{3, 16}));
  EXPECT_EQ(words::locate("In the very beginning God", "the beginning", 3), nullopt);
  // Digits are alphanumeric too.
  EXPECT_EQ(words::locate("12 and 2", "2", 0), (Span{7, 8}));
}

TEST(StoreWords, LocateIgnoresCaseOnlyWhenTheWordsStandNowhereAsWritten) {
  struct Case {
    const char* text;
    const char* quote;
    std::uint32_t hint;
    optional<Span> want;
  };
  const Case cases[] = {
      {"the LORD God made them", "the Lord God made", 0, Span{0, 17}},
      {"O Lord GOD, what", "Lord God,", 2, Span{2, 11}},
      {"LORD and Lord", "Lord", 0, Span{9, 13}},     // as written, though "LORD" stands first
      {"Lord and lord", "LORD", 5, nullopt},         // twice ignoring case, neither at the hint
      {"Lord and lord", "LORD", 9, Span{9, 13}},
      {"LORDLY and Lordly", "Lord", 0, nullopt},     // whole words only, in either case
      {"\xC3\x89T\xC3\x89 x", "\xC3\xA9t\xC3\xA9", 0, Span{0, 3}},  // "ÉTÉ" for "été", offsets in scalars
  };
  for (const Case& c : cases) EXPECT_EQ(words::locate(c.text, c.quote, c.hint), c.want) << c.text << " / " << c.quote;
  EXPECT_TRUE(words::contains_ignoring_case("in the day that the LORD God made them.", "the Lord God"));
  EXPECT_FALSE(words::contains_ignoring_case("the LORD God", "the Lord Gods"));
  EXPECT_FALSE(words::contains_ignoring_case("the LORD God", ""));
}

TEST(StoreAnchors, ColourKeysDigestAndHex) {
  for (const std::string& key : std::vector<std::string>{"a", "amber", "sky-2", std::string(32, 'z')}) EXPECT_TRUE(anchors::is_color_key(key)) << key;
  for (const std::string& key : std::vector<std::string>{"", std::string(33, 'z'), "1sky", "-sky", "Amber", "amBer", "sky_2", "sky 2"})
    EXPECT_FALSE(anchors::is_color_key(key)) << key;
  EXPECT_EQ(anchors::verse_sha256(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(anchors::verse_sha256("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  const unsigned char bytes[] = {0x00, 0x0f, 0xa0, 0xff};
  EXPECT_EQ(anchors::hex(bytes), "000fa0ff");
}

TEST(StoreAnchors, Resolve) {
  store_test::MapVerses verses;
  const VerseId v = 1001001;
  const std::string old_digest = anchors::verse_sha256(GEN);
  auto anchor = [&](std::string quote, std::string digest, optional<Span> span) {
    return Anchor{v, std::move(quote), std::move(digest), span};
  };
  using K = anchors::Resolution::Kind;

  EXPECT_EQ(anchors::resolve(anchor("the", old_digest, Span{3, 6}), verses).kind, K::Lost);  // no text

  verses.set(v, GEN);
  EXPECT_EQ(anchors::resolve(anchor("the", old_digest, Span{3, 6}), verses).kind, K::Unchanged);
  EXPECT_EQ(anchors::resolve(anchor(GEN, old_digest, nullopt), verses).kind, K::Unchanged);
  EXPECT_EQ(anchors::resolve(anchor("God", old_digest, Span{17, 21}), verses).kind, K::Lost);
  EXPECT_EQ(anchors::resolve(anchor("God", old_digest, Span{17, 16}), verses).kind, K::Lost);

  // One word inserted before the quote: found again at its new place.
  const std::string changed = "In the very beginning God";
  verses.set(v, changed);
  auto moved = anchors::resolve(anchor("beginning", old_digest, Span{7, 16}), verses);
  EXPECT_EQ(moved.kind, K::Moved);
  EXPECT_EQ(moved.span, (Span{12, 21}));
  EXPECT_EQ(moved.content_sha256, anchors::verse_sha256(changed));

  // A whole-verse anchor whose quote is the old text, against a text with words added after it.
  verses.set(v, GEN + " created");
  auto whole = anchors::resolve(anchor(GEN, old_digest, nullopt), verses);
  EXPECT_EQ(whole.kind, K::Moved);
  EXPECT_EQ(whole.span, nullopt);
  EXPECT_EQ(whole.content_sha256, anchors::verse_sha256(GEN + " created"));
  EXPECT_EQ(anchors::resolve(anchor("", old_digest, nullopt), verses).kind, K::Lost);

  // A word now printed in capitals: a whole-verse anchor and a span both stay on their words.
  const std::string capitals = "In the BEGINNING God";
  verses.set(v, capitals);
  auto recased = anchors::resolve(anchor(GEN, old_digest, nullopt), verses);
  EXPECT_EQ(recased.kind, K::Moved);
  EXPECT_EQ(recased.span, nullopt);
  EXPECT_EQ(recased.content_sha256, anchors::verse_sha256(capitals));
  auto recased_span = anchors::resolve(anchor("the beginning", old_digest, Span{3, 16}), verses);
  EXPECT_EQ(recased_span.kind, K::Moved);
  EXPECT_EQ(recased_span.span, (Span{3, 16}));

  // The quote now stands twice, neither at the old start: lost.
  verses.set(v, "God and God");
  EXPECT_EQ(anchors::resolve(anchor("God", old_digest, Span{17, 20}), verses).kind, K::Lost);
}
