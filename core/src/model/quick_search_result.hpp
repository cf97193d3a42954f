#pragma once
// The quick search's answer: what one typed line may mean, from references to notes.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "model/annotation_records.hpp"
#include "model/content_records.hpp"
#include "refs/jump.hpp"

namespace ostrane::model {

struct QuickSearchResult {
  std::optional<refs::JumpResult> reference;
  std::optional<refs::ReferenceSuggestion> suggestion;
  std::vector<refs::BookCandidate> books;
  std::vector<TopicHit> topics;
  std::vector<VerseHit> verses;
  std::uint32_t verse_total = 0;
  std::vector<NoteHit> notes;
};

void write_json(std::string& out, const QuickSearchResult& v);

}  // namespace ostrane::model
