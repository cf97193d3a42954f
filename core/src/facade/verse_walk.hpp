#pragma once
// Verse ids of a range in canon order, for the events of range-wide changes.
#include <vector>

#include "refs/verse_range.hpp"

namespace ostrane::facade {

// Every verse id from start to end inclusive: verse by verse within a chapter, after a
// chapter's last verse (as the canon counts it) on to verse 1 of the next chapter.
std::vector<VerseId> range_verse_ids(const VerseRange& range);

}  // namespace ostrane::facade
