#pragma once
// The words of Christ, aligned from the World English Bible's red-letter markup.
#include <string>
#include <string_view>
#include <vector>

#include "model.hpp"

namespace ostrane::content_build {

// A top-level quotation: the scalar offsets of the words inside the marks, end exclusive.
struct QuoteUnit {
  std::size_t start = 0;
  std::size_t end = 0;
};

// Where a verse stands in its quotations; carried from verse to verse within a chapter.
struct QuoteState {
  bool open = false;        // a top-level quotation is open
  std::u32string inner;     // the nested marks open inside it, innermost last
};

// Splits a verse into top-level quotation units. With `nested_singles`, single marks open and
// close nested quotations (inside which double marks nest again); without, single marks are
// ignored (the text uses ’ as its apostrophe). A double opening mark at one of the
// `paragraph_starts` (scalar offsets) while a quotation is open starts a new unit, as a
// quotation running on into a new paragraph reopens there.
std::vector<QuoteUnit> quote_units(std::u32string_view text, QuoteState& state, bool nested_singles,
                                   const std::vector<std::size_t>& paragraph_starts = {});

// Consecutive units that make one interrupted sentence (“Seven,” they replied, “and a few
// small fish.”): a unit ending in a comma followed by one beginning in lower case. Returns the
// group number of each unit.
std::vector<std::size_t> sentence_groups(std::u32string_view text, const std::vector<QuoteUnit>& units);

struct WebVerse {
  std::u32string text;
  std::vector<bool> christ;  // per scalar value: inside a quotation spoken by Jesus
};
// The plain text of one verse's markup, notes left out.
WebVerse read_web_markup(std::string_view markup);

struct WjReport {
  std::size_t listed = 0;
  std::size_t marked = 0;
  std::vector<std::string> unmarked;  // "Matthew 5:3: why"
};

// Reads web-words-of-jesus.imp and stores the spans on the segments of `content`.
WjReport apply_words_of_christ(std::string_view imp, Content& content, Problems& problems);

}  // namespace ostrane::content_build
