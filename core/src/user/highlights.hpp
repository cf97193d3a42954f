#pragma once
// Highlights: one row per verse, snapped to whole words and anchored to the verse's text.
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "model/args.hpp"
#include "ostrane/canon.hpp"
#include "ostrane/result.hpp"
#include "refs/verse_range.hpp"
#include "user/anchors.hpp"

namespace ostrane::user::highlights {

// RangeNotInCanon when an end is not a canon verse, then RangeBackwards. May span books.
Result<void> validate_range(VerseId start, VerseId end);
// Every canon verse from start to end inclusive, within one book (RangeSpansBooks otherwise).
Result<std::vector<VerseId>> verse_span(VerseId start, VerseId end);
// The verse's text; none for a verse the canon lists as omitted and the text leaves empty.
Result<std::optional<std::string>> markable(VerseId verse, const VerseText& verses);

// One verse's share of a selection; no span means the whole verse.
struct PlannedSpan {
  std::string text;
  VerseId verse = 0;
  std::optional<Span> span;
};
// The start offset applies to the first verse with text, the end offset to the last; verses
// between are whole. A verse whose share holds no word is left out.
Result<std::vector<PlannedSpan>> plan_spans(const model::SetHighlightArgs& args,
                                            const std::vector<std::pair<VerseId, std::string>>& verses);

}  // namespace ostrane::user::highlights
