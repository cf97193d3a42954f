/*
 * Writes events of several kinds with write_json and compares the output with fixed JSON, so key
 * order, spacing and escaping are all held byte for byte.
 */
#include <gtest/gtest.h>

#include "events/event.hpp"

using namespace ostrane;
using namespace ostrane::events;

TEST(EventJson, GoldenFormsOfEveryKind) {
  struct Case { OstraneEvent event; const char* json; };
  // An event without data has no "value" key, while an empty id list is still written as []. The
  // lowest id is spelled -2147483647 - 1 because 2147483648 does not fit a 32-bit int literal.
  const Case cases[] = {
      {AnnotationsChanged{{43003016, 43003017}}, R"({"kind":"annotationsChanged","value":{"verseIds":[43003016,43003017]}})"},
      {AnnotationsChanged{}, R"({"kind":"annotationsChanged","value":{"verseIds":[]}})"},
      {AnnotationsChanged{{-2147483647 - 1}}, R"({"kind":"annotationsChanged","value":{"verseIds":[-2147483648]}})"},
      {IndexReady{}, R"({"kind":"indexReady"})"},
      {OpenUrl{"https://example.org/a?b=\"c\""}, R"({"kind":"openUrl","value":{"url":"https://example.org/a?b=\"c\""}})"},
      {GoToVerse{43003016}, R"({"kind":"goToVerse","value":{"verseId":43003016}})"},
  };
  for (const auto& c : cases) {
    std::string out = "x";  // the writer appends
    write_json(out, c.event);
    EXPECT_EQ(out, std::string("x") + c.json);
  }
}
