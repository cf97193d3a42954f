#pragma once
// Printed references (heading cross references, footnote references) resolved with the
// engine's own reference parser.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model.hpp"

namespace ostrane::content_build {

struct Resolved {
  VerseId start = 0;
  VerseId end = 0;
  bool clamped = false;  // a printed verse lay past its chapter's end
};

// One printed reference ("John 1:1–5", "Psalms 1—41", "1 Chronicles 15:29—16:3"), or a span
// of whole books ("Joshua–Malachi"). None when it names no canon place.
std::optional<Resolved> resolve_printed(std::string_view label);

// A footnote reference may list several places ("Luke 3:35, 36, and 38"); its link goes to the
// first, so only the part before the first list separator is resolved.
std::optional<Resolved> resolve_footnote_ref(std::string_view label);

struct ResolveReport {
  std::size_t heading_refs = 0;
  std::size_t footnote_refs = 0;
  std::vector<std::string> clamped;     // place: label
  std::vector<std::string> unresolved;  // footnote references that name no canon place
};

// Fills in every heading ref and footnote ref target. A heading reference that does not resolve
// is a problem naming its place (its row could not be stored); a footnote reference that does
// not resolve keeps no target and is listed in the report.
ResolveReport resolve_references(Content& content, Problems& problems);

// The printed range of an outline entry within its book ("1:1–2:3", "12", "3–4").
std::string outline_range_text(VerseId start, VerseId end);

}  // namespace ostrane::content_build
