// The content library's readers of outside input over arbitrary bytes: footnote runs, the
// verification cache, metadata values, search input and highlight markers.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "content/footnotes.hpp"
#include "content/meta.hpp"
#include "search/verses.hpp"
#include "text/utf8.hpp"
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
  // The marker walk against the input with its marker bytes stripped, the plain text the
  // markers were put into: every span lies within that text and they come in order.
  std::string plain;
  plain.reserve(text.size());
  for (char c : text)
    if (c != '\x02' && c != '\x03') plain.push_back(c);
  if (auto spans = search::verses::spans_from_markers(text, plain)) {
    // Offsets count code points: every byte but UTF-8 continuation bytes.
    std::uint32_t length = 0;
    for (unsigned char c : plain) length += (c & 0xC0) != 0x80;
    std::uint32_t previous_end = 0;
    for (const auto& s : *spans) {
      if (s.start_offset > s.end_offset || s.end_offset > length || s.start_offset < previous_end) std::abort();
      previous_end = s.end_offset;
    }
  } else if (text.find_first_of("\x02\x03") == std::string_view::npos && text::is_valid_utf8(text)) {
    std::abort();  // text without markers always walks, to no spans
  }
  return 0;
}
