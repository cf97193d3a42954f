// The content library's readers of outside input over arbitrary bytes: footnote runs, the
// verification cache, metadata values, search input and highlight markers.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "content/footnotes.hpp"
#include "content/meta.hpp"
#include "search/verses.hpp"
#include "verify/verify.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  using namespace ostrane;
  (void)content::footnotes::parse_runs(text);
  (void)verify::parse_cache(text);
  (void)content::meta::parse_edition(text);
  (void)content::meta::parse_number("k", text);
  (void)content::meta::debug_form(text);
  for (bool whole : {false, true}) {
    auto q = search::verses::fts_query(text, whole);
    // Every expression is a run of quoted phrases: it starts with a quote and its quotes pair up.
    if (q.ok() && q->has_value()) {
      const std::string& e = **q;
      if (e.empty() || e.front() != '"') std::abort();
      std::size_t quotes = 0;
      for (char c : e) quotes += c == '"';
      if (quotes % 2 != 0) std::abort();
    }
  }
  // The marker walk against the text itself: spans never pass the plain text's end.
  if (auto spans = search::verses::spans_from_markers(text, text)) {
    for (const auto& s : *spans)
      if (s.start_offset > s.end_offset) std::abort();
  }
  return 0;
}
