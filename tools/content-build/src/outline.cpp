/*
 * Builds a numbered outline for each book from its section headings. A first pass collects the
 * headings and gives each the first verse that follows it; a second assigns levels, markers,
 * parents and end verses, and appends to the shared outline. It relies on the chapters standing in
 * canon order, since a heading takes its start from whatever verse comes next.
 */
#include "outline.hpp"

#include "resolve.hpp"

namespace ostrane::content_build {
namespace {

// Genesis 2:1 gives 1:31, the last verse of the chapter before. The first verse of a book has none
// before it and is returned unchanged.
VerseId previous_verse(VerseId v) {
  int book = static_cast<int>(book_part(v)), chapter = static_cast<int>(chapter_part(v)), verse = static_cast<int>(verse_part(v));
  if (verse > 1) return make_verse_id(book, chapter, verse - 1);
  if (chapter > 1) return make_verse_id(book, chapter - 1, *canon::verse_count(book, chapter - 1));
  return v;
}

struct Heading {
  HeadingKind kind;
  std::string title;
  std::optional<VerseId> start;
};

}  // namespace

void build_outlines(Content& content) {
  for (int book = 1; book <= 66; ++book) {
    std::vector<Heading> headings;
    // Kept across chapters, so a heading at the end of one chapter starts at the first verse of
    // the next.
    std::vector<std::size_t> waiting;  // headings still looking for their first verse
    bool has_major = false;
    for (const Chapter& ch : content.chapters) {
      if (ch.book != book) continue;
      for (const Block& b : ch.blocks) {
        if (b.heading == HeadingKind::Section1 || b.heading == HeadingKind::Section2 || b.heading == HeadingKind::Major) {
          has_major = has_major || b.heading == HeadingKind::Major;
          headings.push_back(Heading{b.heading, b.segments.empty() ? "" : b.segments.front().text, std::nullopt});
          waiting.push_back(headings.size() - 1);
          continue;
        }
        if (b.kind != "p") continue;
        for (const Segment& s : b.segments) {
          if (!s.verse) continue;
          // Headings in a row, such as a major label with a section beneath it, all get the same
          // start.
          for (std::size_t w : waiting) headings[w].start = *s.verse;
          waiting.clear();
          break;
        }
      }
    }
    // Level 0 leaves a heading out: second-level ones in a book with major labels. It runs after
    // the scan because has_major is not settled before.
    auto level_of = [&](HeadingKind k) -> int {
      if (has_major) return k == HeadingKind::Major ? 1 : (k == HeadingKind::Section1 ? 2 : 0);
      return k == HeadingKind::Section1 ? 1 : (k == HeadingKind::Section2 ? 2 : 0);
    };
    std::vector<std::pair<const Heading*, int>> kept;
    for (const Heading& h : headings)
      if (int level = level_of(h.kind); level > 0) kept.push_back({&h, level});

    const CanonBook* cb = canon::book(book);
    VerseId book_end = make_verse_id(book, cb->chapter_count(), cb->verses.back());
    std::size_t base = content.outline.size();
    std::optional<std::size_t> parent;
    int count1 = 0, count2 = 0;
    for (std::size_t i = 0; i < kept.size(); ++i) {
      const auto& [h, level] = kept[i];
      OutlineEntry e;
      e.book = book;
      e.level = level;
      e.title = h->title;
      if (level == 1) {
        e.marker = std::to_string(++count1) + ".";
        count2 = 0;
        parent = base + i;
      } else {
        e.marker = std::to_string(++count2) + ".";
        // Stays empty for a second-level heading that comes before any first-level one.
        e.parent = parent;
      }
      if (h->start) {
        VerseId end = book_end;
        for (std::size_t j = i + 1; j < kept.size(); ++j) {
          // A level 1 section runs to the next level 1 heading; a level 2 section ends at the next
          // heading of either level. With no such heading, or one without a start, the end is the
          // book's last verse.
          if (kept[j].second <= level) {
            if (kept[j].first->start) end = previous_verse(*kept[j].first->start);
            break;
          }
        }
        // If the next heading starts at the same verse, say 2:4, the verse before is 2:3, which
        // precedes this start; the range then becomes the single verse 2:4.
        if (end < *h->start) end = *h->start;
        e.start = *h->start;
        e.end = end;
        e.range_text = outline_range_text(*h->start, end);
      }
      content.outline.push_back(std::move(e));
    }
  }
}

}  // namespace ostrane::content_build
