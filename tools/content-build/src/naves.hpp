#pragma once
// The topical index from Nave's Topical Bible (nave.imp).
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model.hpp"

namespace ostrane::content_build {

// "AARON" -> "Aaron", "LORD'S SUPPER" -> "Lord's Supper", "BREAD OF LIFE" -> "Bread of Life".
std::string title_case(std::string_view headword);

// An osisRef ("Exod.6.16-Exod.6.20", "Josh.21.4", "1Chr.24") as a canon range; an end verse past
// its chapter is clamped to the chapter's last verse. None when it names no canon place.
struct OsisRange {
  VerseId start = 0;
  VerseId end = 0;
};
std::optional<OsisRange> parse_osis_ref(std::string_view ref);

// The osisRef a citation means, given the book it is printed under ("Co 8:16", or "17" after
// it). The "2" of "2 Co" went to the citation before ("Titus 2Co 8:16" was read as "Titus 2" and
// "Co 8:16"), leaving references to chapters of Colossians past its last: those are 2 Corinthians.
std::string osis_as_printed(std::string_view osis, std::string_view book);

struct NaveReport {
  std::size_t dropped_targets = 0;  // citations whose osisRef names no canon verse
  std::vector<std::string> dropped_examples;  // every one, "HEADWORD: osisRef"
};

// Appends the topics; problems name the entry.
NaveReport read_naves(std::string_view imp, std::vector<Topic>& topics, Problems& problems);

}  // namespace ostrane::content_build
