#pragma once
// The Markdown export of live highlights, notes and bookmarks (Store::export_markdown in
// store.hpp), for reading and sharing; never read back.
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ostrane/canon.hpp"

namespace ostrane::sync::markdown {

// What is written under one verse, chapter or book id.
struct Entry {
  std::vector<std::string> highlights;  // one line each
  std::vector<std::string> bookmarks;   // one line each
  std::vector<std::string> notes;       // one block each
};
using Entries = std::map<VerseId, Entry>;

inline constexpr std::string_view kNoPlace = "a reading place — open a chapter, then export its book";

// "John 3:16", "John 3" or "John" for a verse, chapter or book id; none when the id has no
// place in the canon.
std::optional<std::string> heading(VerseId id);
// Pieces between carriage returns and line feeds, trimmed, empty ones dropped, joined by spaces.
std::string one_line(std::string_view text);
// Each line's block marker escaped; line feeds trimmed from both ends.
std::string note_markdown(std::string_view text);
// A line whose start Markdown would read as a heading, list, quote, rule or table is escaped.
std::string escape_block_start(std::string_view line);

}  // namespace ostrane::sync::markdown
