#include "wj.hpp"

#include <algorithm>
#include <map>

#include "text/utf8.hpp"
#include "text_util.hpp"

namespace ostrane::content_build {
namespace {

constexpr char32_t kOpen = U'\u201C';
constexpr char32_t kClose = U'\u201D';

bool space32(char32_t c) { return c == U' ' || c == U'\n' || c == U'\t' || c == U'\r' || c == U'\u00A0'; }

void push_unit(std::vector<QuoteUnit>& units, std::u32string_view text, std::size_t start, std::size_t end) {
  while (end > start && space32(text[end - 1])) --end;
  while (start < end && space32(text[start])) ++start;
  if (start < end) units.push_back(QuoteUnit{start, end});
}

// The SWORD English names of the books the red-letter file uses.
int book_of_web_name(std::string_view name) {
  static const std::pair<std::string_view, int> kNames[] = {
      {"Matthew", 40},          {"Mark", 41},          {"Luke", 42},           {"John", 43},
      {"Acts", 44},             {"Romans", 45},        {"I Corinthians", 46},  {"II Corinthians", 47},
      {"Galatians", 48},        {"Ephesians", 49},     {"Philippians", 50},    {"Colossians", 51},
      {"I Thessalonians", 52},  {"II Thessalonians", 53}, {"I Timothy", 54},   {"II Timothy", 55},
      {"Titus", 56},            {"Philemon", 57},      {"Hebrews", 58},        {"James", 59},
      {"I Peter", 60},          {"II Peter", 61},      {"I John", 62},         {"II John", 63},
      {"III John", 64},         {"Jude", 65},          {"Revelation of John", 66},
  };
  for (const auto& [n, b] : kNames)
    if (n == name) return b;
  return 0;
}

}  // namespace

std::vector<QuoteUnit> quote_units(std::u32string_view text, QuoteState& state, bool nested_singles,
                                   const std::vector<std::size_t>& paragraph_starts) {
  constexpr char32_t kOpenSingle = U'\u2018', kCloseSingle = U'\u2019';
  std::vector<QuoteUnit> units;
  std::size_t start = 0;
  bool seen_mark = false;
  auto at_paragraph_start = [&](std::size_t i) {
    return std::find(paragraph_starts.begin(), paragraph_starts.end(), i) != paragraph_starts.end();
  };
  for (std::size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    if (c == kOpen) {
      if (state.open && !state.inner.empty() && !at_paragraph_start(i)) {
        state.inner.push_back(kOpen);  // a quotation inside a nested one
        continue;
      }
      // A new opening while one is open: the open one ended at a paragraph break unclosed.
      if (state.open) push_unit(units, text, start, i);
      state.open = true;
      state.inner.clear();
      start = i + 1;
      seen_mark = true;
    } else if (c == kClose) {
      if (state.open && !state.inner.empty()) {
        if (state.inner.back() == kOpen) state.inner.pop_back();
        continue;
      }
      if (state.open) {
        push_unit(units, text, start, i);
        state.open = false;
      } else if (!seen_mark) {
        // The verse began inside a quotation opened earlier.
        push_unit(units, text, 0, i);
      }
      seen_mark = true;
    } else if (nested_singles && state.open && c == kOpenSingle) {
      state.inner.push_back(kOpenSingle);
    } else if (nested_singles && state.open && c == kCloseSingle) {
      if (!state.inner.empty() && state.inner.back() == kOpenSingle) state.inner.pop_back();
    }
  }
  if (state.open) push_unit(units, text, start, text.size());
  return units;
}

std::vector<std::size_t> sentence_groups(std::u32string_view text, const std::vector<QuoteUnit>& units) {
  std::vector<std::size_t> groups;
  std::size_t g = 0;
  for (std::size_t i = 0; i < units.size(); ++i) {
    if (i > 0) {
      const QuoteUnit& prev = units[i - 1];
      char32_t last = text[prev.end - 1];
      char32_t first = text[units[i].start];
      bool lower = first >= U'a' && first <= U'z';
      if (!(last == U',' && lower)) ++g;
    }
    groups.push_back(g);
  }
  return groups;
}

WebVerse read_web_markup(std::string_view m) {
  WebVerse out;
  std::vector<bool> q_stack;  // each open <q>: spoken by Jesus?
  int note_depth = 0;
  int christ_depth = 0;
  std::string pending;  // UTF-8 text between tags
  auto flush = [&] {
    std::u32string t = to_u32(pending);
    for (char32_t c : t) {
      out.text.push_back(c);
      out.christ.push_back(christ_depth > 0);
    }
    pending.clear();
  };
  std::size_t i = 0;
  while (i < m.size()) {
    if (m[i] == '<') {
      std::size_t end = m.find('>', i);
      if (end == std::string_view::npos) break;
      std::string_view tag = m.substr(i + 1, end - i - 1);
      i = end + 1;
      bool closing = !tag.empty() && tag.front() == '/';
      bool self_closing = !tag.empty() && tag.back() == '/';
      std::string_view name = tag.substr(closing ? 1 : 0);
      name = name.substr(0, name.find_first_of(" /"));
      if (note_depth == 0) flush();
      else pending.clear();
      if (name == "note") {
        if (closing) note_depth = std::max(0, note_depth - 1);
        else if (!self_closing) ++note_depth;
      } else if (name == "q" && note_depth == 0) {
        if (closing) {
          if (!q_stack.empty()) {
            if (q_stack.back()) --christ_depth;
            q_stack.pop_back();
          }
        } else if (!self_closing) {
          bool jesus = tag.find("who=\"Jesus\"") != std::string_view::npos;
          q_stack.push_back(jesus);
          if (jesus) ++christ_depth;
        }
      }
      continue;
    }
    if (m[i] == '&') {
      std::size_t semi = m.find(';', i);
      if (semi != std::string_view::npos && semi - i < 10) {
        std::string_view ent = m.substr(i, semi - i + 1);
        if (note_depth == 0) {
          if (ent == "&amp;") pending += '&';
          else if (ent == "&lt;") pending += '<';
          else if (ent == "&gt;") pending += '>';
          else if (ent == "&quot;") pending += '"';
          else if (ent == "&apos;") pending += '\'';
          else pending += ent;
        }
        i = semi + 1;
        continue;
      }
    }
    if (note_depth == 0) pending += m[i];
    ++i;
  }
  flush();
  return out;
}

WjReport apply_words_of_christ(std::string_view imp, Content& content, Problems& problems) {
  WjReport report;
  // Verse -> its text segments, in reading order.
  std::map<VerseId, std::vector<Segment*>> segments;
  // Verse -> the offsets where one of its segments opens a block.
  std::map<VerseId, std::vector<std::size_t>> paragraph_starts;
  for (Chapter& ch : content.chapters) {
    for (Block& b : ch.blocks) {
      bool first_text = true;
      for (Segment& s : b.segments) {
        if (!s.verse || s.marker) continue;
        segments[*s.verse].push_back(&s);
        if (first_text) paragraph_starts[*s.verse].push_back(s.verse_offset);
        first_text = false;
      }
    }
  }
  // Quotation units of every BSB verse of a chapter, the open quotation carried from verse to verse.
  std::map<std::int64_t, std::map<VerseId, std::vector<QuoteUnit>>> bsb_units;
  auto units_of_chapter = [&](std::int64_t key) -> std::map<VerseId, std::vector<QuoteUnit>>& {
    auto it = bsb_units.find(key);
    if (it != bsb_units.end()) return it->second;
    auto& m = bsb_units[key];
    QuoteState state;
    auto first = content.verse_text.lower_bound(static_cast<VerseId>(key * 1000));
    for (auto v = first; v != content.verse_text.end() && v->first / 1000 == key; ++v)
      m[v->first] = quote_units(to_u32(v->second), state, true, paragraph_starts[v->first]);
    return m;
  };

  std::size_t pos = 0;
  while (pos < imp.size()) {
    std::size_t eol = imp.find('\n', pos);
    if (eol == std::string_view::npos) eol = imp.size();
    std::string_view line = imp.substr(pos, eol - pos);
    pos = eol + 1;
    if (line.substr(0, 3) != "$$$") continue;
    std::string key(line.substr(3));
    std::size_t body_end = imp.find('\n', pos);
    if (body_end == std::string_view::npos) body_end = imp.size();
    std::string_view markup = imp.substr(pos, body_end - pos);
    pos = body_end + 1;

    ++report.listed;
    std::size_t sp = key.rfind(' ');
    std::size_t colon = key.rfind(':');
    int book = sp == std::string::npos ? 0 : book_of_web_name(std::string_view(key).substr(0, sp));
    if (book == 0 || colon == std::string::npos || colon < sp) {
      problems.add("web-words-of-jesus.imp: unknown verse key \"" + key + "\"");
      continue;
    }
    int chapter = std::atoi(key.c_str() + sp + 1);
    int verse = std::atoi(key.c_str() + colon + 1);
    VerseId id = make_verse_id(book, chapter, verse);
    auto text_it = content.verse_text.find(id);
    if (text_it == content.verse_text.end()) {
      report.unmarked.push_back(key + ": no such verse in this edition");
      continue;
    }
    WebVerse web = read_web_markup(markup);
    QuoteState web_state;
    std::vector<QuoteUnit> web_units = quote_units(web.text, web_state, false);
    if (web_units.empty()) {
      // A verse wholly inside a quotation that runs on from the verses around it.
      bool any = std::any_of(web.christ.begin(), web.christ.end(), [](bool b) { return b; });
      if (any) push_unit(web_units, web.text, 0, web.text.size());
    }
    std::vector<bool> christ;
    for (const QuoteUnit& u : web_units) {
      std::size_t in = 0, letters = 0;
      for (std::size_t i = u.start; i < u.end; ++i) {
        if (space32(web.text[i])) continue;
        ++letters;
        if (web.christ[i]) ++in;
      }
      christ.push_back(letters > 0 && in * 2 >= letters);
    }
    const std::vector<QuoteUnit>& bsb = units_of_chapter(id / 1000)[id];
    bool all = !christ.empty() && std::all_of(christ.begin(), christ.end(), [](bool b) { return b; });
    std::vector<QuoteUnit> marks;
    if (!bsb.empty() && bsb.size() == web_units.size()) {
      for (std::size_t i = 0; i < bsb.size(); ++i)
        if (christ[i]) marks.push_back(bsb[i]);
    } else if (all && !bsb.empty()) {
      marks = bsb;
    } else if (!bsb.empty() && !web_units.empty()) {
      // Interrupted sentences counted as one on both sides.
      std::u32string bsb_text = to_u32(text_it->second);
      std::vector<std::size_t> wg = sentence_groups(web.text, web_units), bg = sentence_groups(bsb_text, bsb);
      if (wg.back() == bg.back()) {
        std::vector<bool> group_christ(wg.back() + 1, false);
        for (std::size_t i = 0; i < web_units.size(); ++i) group_christ[wg[i]] = group_christ[wg[i]] || christ[i];
        for (std::size_t i = 0; i < bsb.size(); ++i)
          if (group_christ[bg[i]]) marks.push_back(bsb[i]);
      }
    }
    if (marks.empty()) {
      report.unmarked.push_back(key + ": " + std::to_string(web_units.size()) + " quotation(s) in the WEB, " +
                                std::to_string(bsb.size()) + " in this text");
      continue;
    }
    ++report.marked;
    // Verse offsets to each segment's own offsets; the joins between segments get no span.
    for (Segment* seg : segments[id]) {
      std::size_t s0 = seg->verse_offset;
      std::size_t s1 = s0 + text::count_scalars(seg->text).value_or(0);
      for (const QuoteUnit& u : marks) {
        std::size_t a = std::max(u.start, s0), b = std::min(u.end, s1);
        if (a < b) seg->wj.push_back(WjSpan{static_cast<std::uint32_t>(a - s0), static_cast<std::uint32_t>(b - s0)});
      }
    }
  }
  return report;
}

}  // namespace ostrane::content_build
