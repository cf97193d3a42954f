/*
 * Turns references as printed into verse ranges, and verse ranges back into outline text.
 * resolve_printed does the reading through the engine's jump parser and adds spans of whole books;
 * footnote labels are first cut down to their leading reference. resolve_references applies this
 * to the content in place, and is strict with headings, where a failure is a problem, but lenient
 * with footnotes, where it is only reported.
 */
#include "resolve.hpp"

#include <algorithm>
#include <cctype>

#include "refs/format.hpp"
#include "refs/parse.hpp"
#include "text_util.hpp"

namespace ostrane::content_build {
namespace {

// Any answer of the parser other than an exact one counts as no match, so nothing ambiguous is
// turned into a link.
std::optional<Resolved> exact(std::string_view text) {
  auto r = refs::parse::parse_jump(text);
  if (!r || r->kind != refs::JumpResult::Kind::Exact) return std::nullopt;
  return Resolved{r->range.start, r->range.end, r->clamped};
}

bool has_digit(std::string_view s) {
  return std::any_of(s.begin(), s.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
}

// The byte position and length of the first dash (-, U+2010..U+2014) in s.
std::optional<std::pair<std::size_t, std::size_t>> find_dash(std::string_view s) {
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '-') return std::make_pair(i, std::size_t{1});
    // These dashes are three bytes in UTF-8, E2 80 and then 90 to 94. The en dash ends in 93, so
    // it matches with length 3.
    if (static_cast<unsigned char>(s[i]) == 0xE2 && i + 2 < s.size() && static_cast<unsigned char>(s[i + 1]) == 0x80) {
      unsigned char c = static_cast<unsigned char>(s[i + 2]);
      if (c >= 0x90 && c <= 0x94) return std::make_pair(i, std::size_t{3});
    }
  }
  return std::nullopt;
}

VerseId last_verse_of_book(int book) {
  const CanonBook* b = canon::book(book);
  // The last element of `verses` serves as the verse count of the last chapter.
  return make_verse_id(book, b->chapter_count(), b->verses.back());
}

}  // namespace

std::optional<Resolved> resolve_printed(std::string_view label) {
  // The whole label goes first, so the split at a dash is tried only when the parser finds no
  // exact place for it.
  if (auto r = exact(label)) return r;
  // "Joshua–Malachi": from the first verse of one book to the last verse of another.
  auto dash = find_dash(label);
  if (!dash) return std::nullopt;
  std::string from = clean(label.substr(0, dash->first));
  std::string to = clean(label.substr(dash->first + dash->second));
  // Also guards the look at the first character below, which needs a string that is not empty.
  if (from.empty() || to.empty()) return std::nullopt;
  auto nondigit_start = [](const std::string& s) { return !std::isdigit(static_cast<unsigned char>(s[0])); };
  // Whole-book names only (a leading ordinal such as "1 Kings" is allowed).
  auto book_only = [&](const std::string& s) {
    std::string rest = s;
    if (!nondigit_start(s)) rest = s.substr(s.find_first_not_of("0123456789"));
    // "1 Kings" leaves " Kings" and passes; "Genesis 3" still holds a digit and is refused, so a
    // chapter is never widened to its whole book.
    return !has_digit(rest);
  };
  if (!book_only(from) || !book_only(to)) return std::nullopt;
  auto a = exact(from), b = exact(to);
  if (!a || !b) return std::nullopt;
  int book_a = static_cast<int>(book_part(a->start)), book_b = static_cast<int>(book_part(b->start));
  if (book_b < book_a) return std::nullopt;
  // The two parsed ranges serve only to find the book numbers. The span is built anew from chapter
  // 1, verse 1, and the same book on both sides is allowed.
  return Resolved{make_verse_id(book_a, 1, 1), last_verse_of_book(book_b), false};
}

// Only the first of several references counts: "Ps 2:7 and Acts 13:33" resolves as "Ps 2:7", and
// "Gen 1:1; 2:4" as "Gen 1:1".
std::optional<Resolved> resolve_footnote_ref(std::string_view label) {
  std::string_view first = label;
  std::size_t cut = first.find_first_of(",;");
  std::size_t and_at = first.find(" and ");
  // npos is the largest value, so the minimum is right even when no comma or semicolon was found.
  if (and_at != std::string_view::npos) cut = std::min(cut, and_at);
  if (cut != std::string_view::npos) first = first.substr(0, cut);
  return resolve_printed(clean(first));
}

ResolveReport resolve_references(Content& content, Problems& problems) {
  ResolveReport report;
  for (Chapter& ch : content.chapters) {
    for (Block& b : ch.blocks) {
      for (HeadingRef& ref : b.refs) {
        auto r = resolve_printed(ref.label);
        if (!r) {
          // The loop goes on after a failure, so one run lists every bad heading reference.
          problems.add(b.place + ": the heading reference \"" + ref.label + "\" names no place of the canon");
          continue;
        }
        if (r->clamped) report.clamped.push_back(b.place + ": " + ref.label);
        ref.start = r->start;
        ref.end = r->end;
        ++report.heading_refs;
      }
    }
    for (Footnote& f : ch.footnotes) {
      for (Run& run : f.runs) {
        if (!run.is_ref) continue;
        auto r = resolve_footnote_ref(run.text);
        if (!r) {
          // Shown as plain text: "ref" stays an empty list.
          report.unresolved.push_back(f.place + ": " + run.text);
          continue;
        }
        if (r->clamped) report.clamped.push_back(f.place + ": " + run.text);
        // A footnote link keeps just the first verse of its range, unlike a heading reference,
        // which keeps both ends.
        run.target = r->start;
        ++report.footnote_refs;
      }
    }
  }
  return report;
}

std::string outline_range_text(VerseId start, VerseId end) {
  auto text = refs::format::format(refs::VerseRange{start, end}, refs::RefStyle::Full);
  // A range that cannot be formatted gives an empty text, and the outline entry keeps its verses.
  if (!text) return {};
  // The outline belongs to one book, so the book's name is left off.
  const CanonBook* b = canon::book(book_part(start));
  std::string prefix = std::string(b->ref_name) + " ";
  // The name is cut only where it stands at the very front, followed by a space; otherwise the
  // text is returned whole.
  if (text->rfind(prefix, 0) == 0) return text->substr(prefix.size());
  return *text;
}

}  // namespace ostrane::content_build
