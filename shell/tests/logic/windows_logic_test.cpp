// Window labels, plans and the Topics window's place.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "windows/windows_logic.hpp"

using namespace ostrane;
using windows::PlaceRect;

namespace {

// NaN compares unequal to everything, itself included, so results made from it are checked with
// is_finite or place_fits and not with EXPECT_EQ.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Each run of characters other than ASCII letters and digits becomes one hyphen, letters are
// lowered, and hyphens at the end are dropped. A leading blank therefore adds a hyphen after the
// prefix's own, the three bytes of an en dash count as one run, and a reference with nothing
// usable leaves the bare "passage".
TEST(PassageLabel, Table) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"John 3:16", "passage-john-3-16"},
      {"1 John 4:7-8", "passage-1-john-4-7-8"},
      {"Song of Songs 2:1\u20133", "passage-song-of-songs-2-1-3"},
      {" John 3:16", "passage--john-3-16"},
      {"?!:;", "passage"},
      {"", "passage"},
      {"ROM 8", "passage-rom-8"},
      {"Gen\u00e8se 1", "passage-gen-se-1"},
      {"a\u00e9\u00e9b", "passage-a-b"},
      {"John 3:16 ", "passage-john-3-16"},
  };
  for (const auto& [ref, label] : cases) EXPECT_EQ(windows::passage_label(ref), label) << ref;
}

// The height is at most 860 and leaves 40 pixels of the area free: 728 - 40 = 688. The top follows
// the main window's until the foot would come within 40 pixels of the area's: with the main window
// at 600, 1040 - 40 - 860 = 140.
TEST(TopicsPlacement, Table) {
  struct Case {
    PlaceRect main, area, expected;
  };
  // The right side is tried first, with a gap of 8: 100 + 1024 + 8 = 1132. A side with less than
  // 720 free but at least 420 narrows the window: 1920 - 1408 = 512. With less on both sides the
  // window keeps its 720 and overlaps the main one, against the edge of the roomier side; a tie
  // goes right, 1366 - 720 = 646.
  const std::vector<Case> cases = {
      {{100, 50, 1024, 768}, {0, 0, 1920, 1040}, {1132, 50, 720, 860}},
      {{100, 50, 1024, 768}, {0, 0, 1920, 1080}, {1132, 50, 720, 860}},
      {{0, 0, 1366, 728}, {0, 0, 1366, 728}, {646, 0, 720, 688}},
      {{300, 0, 1000, 700}, {0, 0, 1440, 900}, {0, 0, 720, 860}},
      {{0, 0, 1400, 700}, {0, 0, 1920, 1080}, {1408, 0, 512, 860}},
      {{100, 600, 1024, 768}, {0, 0, 1920, 1040}, {1132, 140, 720, 860}},
      // Room only on the left; then too little on either side, more of it on the left, then on the
      // right but under 420.
      {{1000, 0, 900, 700}, {0, 0, 1920, 1080}, {272, 0, 720, 860}},
      {{500, 0, 1000, 700}, {0, 0, 1920, 1080}, {0, 0, 492, 860}},
      {{300, 0, 1200, 700}, {0, 0, 1920, 1080}, {1200, 0, 720, 860}},
      // A second monitor to the right, and a degenerate area.
      {{2020, 100, 800, 600}, {1920, 0, 1920, 1080}, {2828, 100, 720, 860}},
      {{0, 0, 10, 10}, {0, 0, 0, 0}, {0, 0, 1, 1}},
  };
  for (const auto& c : cases) {
    const PlaceRect got = windows::topics_placement(c.main, c.area);
    EXPECT_EQ(got, c.expected) << c.main.x << "," << c.main.y << " -> " << got.x << "," << got.y << " " << got.width
                               << "x" << got.height;
  }
  // A NaN in the main window's place still shows in the result instead of being clamped away, and
  // is_finite is how it is noticed.
  EXPECT_FALSE(windows::is_finite(windows::topics_placement({kNaN, 0, 1024, 768}, {0, 0, 1920, 1080})));
  EXPECT_TRUE(windows::is_finite(windows::topics_placement({0, 0, 1024, 768}, {0, 0, 1920, 1080})));
}

// What must fit is the top left corner: inside one monitor and more than 80 pixels from its right
// and bottom edges. The window itself may hang over.
TEST(TopicsPlace, ARememberedPlaceCountsOnlyWithRoomToSpare) {
  const std::vector<PlaceRect> one = {{0, 0, 1920, 1080}};
  const std::vector<PlaceRect> two = {{0, 0, 1920, 1080}, {1920, 0, 1280, 1024}};
  EXPECT_TRUE(windows::place_fits({1132, 50, 720, 860}, one));
  EXPECT_FALSE(windows::place_fits({1870, 50, 720, 860}, one));  // 50 pixels from the right edge
  EXPECT_FALSE(windows::place_fits({1840, 50, 720, 860}, one));  // exactly 80: not to spare
  // 1920 - 1839 and 1080 - 999 both leave 81 pixels, one more than the limit; the next line leaves
  // exactly 80 below and is refused.
  EXPECT_TRUE(windows::place_fits({1839, 999, 720, 860}, one));
  EXPECT_FALSE(windows::place_fits({1839, 1000, 720, 860}, one));
  EXPECT_FALSE(windows::place_fits({-1, 0, 720, 860}, one));
  // This corner lies outside the first monitor but on the second, which spans 1920 to 3200; one
  // monitor that takes it is enough.
  EXPECT_TRUE(windows::place_fits({2000, 10, 720, 860}, two));
  EXPECT_FALSE(windows::place_fits({kNaN, 10, 720, 860}, two));
  EXPECT_FALSE(windows::place_fits({10, kNaN, 720, 860}, two));
  // With no monitor known, no place counts.
  EXPECT_FALSE(windows::place_fits({10, 10, 720, 860}, {}));
}

// The place joins two reports: the position comes from the outer rectangle and the size from the
// inner one, so 40, 30 goes with 720 by 860.
TEST(TopicsPlace, MinimisedOrZeroSizedReportsChangeNothing) {
  const PlaceRect outer{40, 30, 740, 900}, inner{41, 60, 720, 860};
  EXPECT_EQ(windows::place_to_remember(false, outer, inner), (PlaceRect{40, 30, 720, 860}));
  // An unknown minimised state is treated as not minimised; an unknown rectangle, further down,
  // gives up the whole place.
  EXPECT_EQ(windows::place_to_remember(std::nullopt, outer, inner), (PlaceRect{40, 30, 720, 860}));
  EXPECT_EQ(windows::place_to_remember(true, outer, inner), std::nullopt);
  EXPECT_EQ(windows::place_to_remember(false, std::nullopt, inner), std::nullopt);
  EXPECT_EQ(windows::place_to_remember(false, outer, std::nullopt), std::nullopt);
  EXPECT_EQ(windows::place_to_remember(false, outer, PlaceRect{0, 0, 0, 860}), std::nullopt);
  EXPECT_EQ(windows::place_to_remember(false, outer, PlaceRect{0, 0, 720, 0}), std::nullopt);
}

TEST(DebugQuoted, Escapes) {
  EXPECT_EQ(windows::debug_quoted("Topics"), "\"Topics\"");
  EXPECT_EQ(windows::debug_quoted("a\"b\\c\nd\re\tf"), "\"a\\\"b\\\\c\\nd\\re\\tf\"");
  EXPECT_EQ(windows::debug_quoted(""), "\"\"");
}

TEST(WindowPlan, KindsReferencesAndTitles) {
  OstraneCore core{std::filesystem::temp_directory_path()};
  using windows::WindowPlan;
  using windows::WindowRequest;
  // The topics window is planned without a core; a passage needs one to read its reference.
  EXPECT_EQ(*windows::plan_window({"topics", "", std::nullopt}, nullptr),
            (WindowPlan{"topics", "index.html?view=topics", "Topics \u2014 Ostrane Bible", true}));
  // The page takes the verse as one number, book, then three digits each for chapter and verse:
  // John is book 43, so 3:16 is 43003016.
  EXPECT_EQ(*windows::plan_window({"passage", "John 3:16", std::nullopt}, &core),
            (WindowPlan{"passage-john-3-16", "index.html?ref=43003016", "John 3:16", false}));
  EXPECT_EQ(*windows::plan_window({"passage", "John 3:16", std::string("Other")}, &core),
            (WindowPlan{"passage-john-3-16", "index.html?ref=43003016", "Other", false}));
  // An empty title is still a title and is kept; the reference stands in when no title was given
  // at all.
  EXPECT_EQ(*windows::plan_window({"passage", "John 3:16", std::string()}, &core),
            (WindowPlan{"passage-john-3-16", "index.html?ref=43003016", "", false}));
  // A range opens at its first verse, 8:28 here.
  EXPECT_EQ(windows::plan_window({"passage", "Rom 8:28-30", std::nullopt}, &core)->page, "index.html?ref=45008028");

  // Kinds are matched with their case, so "Topics" is refused. The messages quote the request with
  // its quotes and backslashes escaped, and a well-formed reference to a chapter that does not
  // exist gets the same answer as a word that is no reference.
  const std::vector<std::pair<WindowRequest, std::string>> refused = {
      {{"Topics", "", std::nullopt}, "invalid reference: this build has no window kind \"Topics\""},
      {{"a\"b\\", "", std::nullopt}, "invalid reference: this build has no window kind \"a\\\"b\\\\\""},
      {{"passage", "", std::nullopt}, "invalid reference: \"\" does not name a passage this build can open in a window"},
      {{"passage", "Jo 3:16", std::nullopt},
       "invalid reference: \"Jo 3:16\" does not name a passage this build can open in a window"},
      {{"passage", "John 99:1", std::nullopt},
       "invalid reference: \"John 99:1\" does not name a passage this build can open in a window"},
      {{"passage", "banana", std::nullopt},
       "invalid reference: \"banana\" does not name a passage this build can open in a window"},
  };
  for (const auto& [request, message] : refused) {
    auto plan = windows::plan_window(request, &core);
    // The assertion ends the test on an unexpected success, before error() is asked of a result
    // that holds none.
    ASSERT_FALSE(plan.ok()) << request.kind << " " << request.ref;
    EXPECT_EQ(plan.error().message(), message);
  }
  auto stateless = windows::plan_window({"passage", "John 3:16", std::nullopt}, nullptr);
  ASSERT_FALSE(stateless.ok());
  EXPECT_EQ(stateless.error().message(),
            "invalid reference: \"John 3:16\" does not name a passage this build can open in a window");
  EXPECT_EQ(windows::open_failed("topics", "no display").message(),
            "invalid reference: the \"topics\" window could not be opened: no display");
}

}  // namespace
