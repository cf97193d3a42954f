#pragma once
// The words of Christ, aligned from the World English Bible's red-letter markup.
#include <string>
#include <string_view>
#include <vector>

#include "model.hpp"

namespace ostrane::content_build {

// A top-level quotation: the scalar offsets of the words inside the marks, end exclusive, and the
// quotations nested in it at the first level (‘…’ in this text), in the same offsets.
struct QuoteUnit {
  std::size_t start = 0;
  std::size_t end = 0;
  std::vector<QuoteUnit> inner;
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

// The WEB's top-level quotations of a verse; one is Christ's when at least half of its non-space
// characters lie inside his quotation markup.
struct WebQuotation {
  QuoteUnit unit;
  bool christ = false;
};
std::vector<WebQuotation> web_quotations(const WebVerse& web);

// The words of a verse of this text that are Christ's, found by pairing its quotations (`units`,
// from quote_units with nested singles) with the WEB's by the words they share, in order. When
// a quotation cannot be paired clearly, nothing is marked and `doubt` says why.
struct VerseAlignment {
  std::vector<QuoteUnit> marks;  // verse offsets
  std::string doubt;
  bool quoted_within = false;  // the WEB has the Lord's words inside another speaker's quotation
};
VerseAlignment align_by_words(std::u32string_view text, const std::vector<QuoteUnit>& units, const WebVerse& web);

struct WjReport {
  std::size_t listed = 0;
  std::size_t marked = 0;
  std::vector<std::string> unmarked;  // "Matthew 5:3: why"
};

// Reads web-words-of-jesus.imp and stores the spans on the segments of `content`.
WjReport apply_words_of_christ(std::string_view imp, Content& content, Problems& problems);

}  // namespace ostrane::content_build
