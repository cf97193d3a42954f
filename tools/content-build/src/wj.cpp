#include "wj.hpp"

#include <algorithm>
#include <map>
#include <optional>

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
  if (start < end) units.push_back(QuoteUnit{start, end, {}});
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

// A word of a quotation: case-folded, punctuation dropped (apostrophes join, so the WEB's
// "Abraham’s" and this text's "Abrahamʼs" are one word), and whether the WEB gives it to Jesus.
struct Word {
  std::u32string text;
  bool christ = false;
};

std::vector<Word> words_of(std::u32string_view t, std::size_t start, std::size_t end,
                           const std::vector<bool>* christ = nullptr) {
  std::vector<Word> out;
  Word w;
  auto flush = [&] {
    if (!w.text.empty()) out.push_back(std::move(w));
    w = Word{};
  };
  for (std::size_t i = start; i < end && i < t.size(); ++i) {
    char32_t c = t[i];
    if (c == U'\'' || c == U'\u2019' || c == U'\u02BC') continue;
    bool ascii_word = (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z') || (c >= U'0' && c <= U'9');
    bool other_letter = c >= 0xC0 && !(c >= 0x2000 && c <= 0x2BFF);
    if (!ascii_word && !other_letter) {
      flush();
      continue;
    }
    if (w.text.empty()) w.christ = christ != nullptr && (*christ)[i];
    w.text.push_back(c >= U'A' && c <= U'Z' ? c - U'A' + U'a' : c);
  }
  flush();
  return out;
}

using Bag = std::vector<std::u32string>;  // sorted, repeats kept

Bag bag_of(const std::vector<Word>& words) {
  Bag b;
  for (const Word& w : words) b.push_back(w.text);
  std::sort(b.begin(), b.end());
  return b;
}

// How many words two quotations share, each word counted as often as both have it.
std::size_t shared(const Bag& a, const Bag& b) {
  std::size_t n = 0;
  for (auto i = a.begin(), j = b.begin(); i != a.end() && j != b.end();) {
    if (*i < *j) ++i;
    else if (*j < *i) ++j;
    else ++n, ++i, ++j;
  }
  return n;
}

enum class Verdict { Christ, Other, Unclear, Nothing };

// A pairing is accepted when it shares at least twice as many words as the best pairing that
// would decide the other way (the Lord's words or not). Quotations are short, so common words
// ("you", "a", "the") give almost any two of them a word or three in common, while a rendering
// of the same words shares most of them. Twice is the least margin that keeps that noise out:
// "You know I love You." shares 4 words with Peter's “Yes, Lord; you know that I have affection
// for you” and 2 with the Lord's question before it (accepted), while Pilate's “Then You are a
// king!” shares 5 with his “Are you a king then?” and 3 with the Lord's long answer (a doubt).
// One word against none (“Yes,” and “Yes.”) is accepted. Two pairings that decide alike (both
// the Lord's) are no doubt.
Verdict decide(std::size_t christ_best, std::size_t other_best) {
  if (christ_best == 0 && other_best == 0) return Verdict::Nothing;
  if (christ_best >= 2 * other_best) return Verdict::Christ;
  if (other_best >= 2 * christ_best) return Verdict::Other;
  return Verdict::Unclear;
}

}  // namespace

std::vector<QuoteUnit> quote_units(std::u32string_view text, QuoteState& state, bool nested_singles,
                                   const std::vector<std::size_t>& paragraph_starts) {
  constexpr char32_t kOpenSingle = U'\u2018', kCloseSingle = U'\u2019';
  std::vector<QuoteUnit> units;
  std::vector<QuoteUnit> inner;  // first-level nested quotations, given to their units at the end
  std::size_t start = 0;
  bool seen_mark = false;
  // A nested quotation opened in an earlier verse runs on from this verse's start.
  std::optional<std::size_t> inner_start;
  if (state.open && !state.inner.empty()) inner_start = 0;
  auto at_paragraph_start = [&](std::size_t i) {
    return std::find(paragraph_starts.begin(), paragraph_starts.end(), i) != paragraph_starts.end();
  };
  auto close_inner = [&](std::size_t end) {
    if (inner_start) push_unit(inner, text, *inner_start, end);
    inner_start.reset();
  };
  for (std::size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    if (c == kOpen) {
      if (state.open && !state.inner.empty() && !at_paragraph_start(i)) {
        state.inner.push_back(kOpen);  // a quotation inside a nested one
        continue;
      }
      // A new opening while one is open: the open one ended at a paragraph break unclosed.
      close_inner(i);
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
      if (state.inner.empty()) inner_start = i + 1;
      state.inner.push_back(kOpenSingle);
    } else if (nested_singles && state.open && c == kCloseSingle) {
      if (!state.inner.empty() && state.inner.back() == kOpenSingle) {
        state.inner.pop_back();
        if (state.inner.empty()) close_inner(i);
      }
    }
  }
  close_inner(text.size());
  if (state.open) push_unit(units, text, start, text.size());
  for (const QuoteUnit& q : inner)
    for (QuoteUnit& u : units)
      if (q.start >= u.start && q.end <= u.end) u.inner.push_back(QuoteUnit{q.start, q.end, {}});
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

std::vector<WebQuotation> web_quotations(const WebVerse& web) {
  QuoteState state;
  std::vector<QuoteUnit> units = quote_units(web.text, state, false);
  if (units.empty()) {
    // A verse wholly inside a quotation that runs on from the verses around it.
    bool any = std::any_of(web.christ.begin(), web.christ.end(), [](bool b) { return b; });
    if (any) push_unit(units, web.text, 0, web.text.size());
  }
  std::vector<WebQuotation> out;
  for (const QuoteUnit& u : units) {
    std::size_t in = 0, letters = 0;
    for (std::size_t i = u.start; i < u.end; ++i) {
      if (space32(web.text[i])) continue;
      ++letters;
      if (web.christ[i]) ++in;
    }
    out.push_back(WebQuotation{u, letters > 0 && in * 2 >= letters});
  }
  return out;
}

VerseAlignment align_by_words(std::u32string_view text, const std::vector<QuoteUnit>& units, const WebVerse& web) {
  VerseAlignment out;
  const std::vector<WebQuotation> wq = web_quotations(web);
  // Each WEB quotation as a whole, and cut into its runs of the Lord's words and of others'
  // (“He said, ‘I am Jesus…’”: a speaker quoting the Lord is two runs).
  struct Piece {
    Bag words;
    bool christ = false;
  };
  std::vector<Bag> whole;
  std::vector<bool> mixed;
  std::vector<Piece> runs;
  for (const WebQuotation& q : wq) {
    std::vector<Word> w = words_of(web.text, q.unit.start, q.unit.end, &web.christ);
    whole.push_back(bag_of(w));
    bool some = false, all = !w.empty();
    for (std::size_t i = 0; i < w.size();) {
      std::size_t j = i;
      while (j < w.size() && w[j].christ == w[i].christ) ++j;
      auto from = w.begin() + static_cast<std::ptrdiff_t>(i), to = w.begin() + static_cast<std::ptrdiff_t>(j);
      runs.push_back(Piece{bag_of(std::vector<Word>(from, to)), w[i].christ});
      some = some || w[i].christ;
      all = all && w[i].christ;
      i = j;
    }
    mixed.push_back(some && !all);
  }
  out.quoted_within = std::any_of(mixed.begin(), mixed.end(), [](bool b) { return b; });
  auto label = [](std::size_t i) { return "quotation " + std::to_string(i + 1) + " of this text"; };

  // Each quotation of this text against each of the WEB's. A clear best is an anchor; the
  // anchors must keep the order of both texts.
  const std::size_t n = units.size(), m = wq.size();
  std::vector<std::vector<std::size_t>> score(n, std::vector<std::size_t>(m, 0));
  std::vector<std::optional<std::size_t>> anchor(n);
  for (std::size_t i = 0; i < n; ++i) {
    Bag b = bag_of(words_of(text, units[i].start, units[i].end));
    std::size_t best = 0, second = 0;
    std::optional<std::size_t> at;
    for (std::size_t j = 0; j < m; ++j) {
      score[i][j] = shared(b, whole[j]);
      if (!at || score[i][j] > best) {
        second = at ? best : 0;
        best = score[i][j];
        at = j;
      } else if (score[i][j] > second) {
        second = score[i][j];
      }
    }
    if (at && best > 0 && best >= 2 * second) anchor[i] = at;
  }
  std::optional<std::size_t> last;
  for (std::size_t i = 0; i < n; ++i) {
    if (!anchor[i]) continue;
    if (last && *anchor[i] < *last) {
      out.doubt = "its quotations pair with the WEB's out of order";
      return out;
    }
    last = anchor[i];
  }

  auto inner_marks = [&](const QuoteUnit& u, std::vector<QuoteUnit>& marks) -> bool {
    for (std::size_t k = 0; k < u.inner.size(); ++k) {
      Bag b = bag_of(words_of(text, u.inner[k].start, u.inner[k].end));
      std::size_t c = 0, o = 0;
      for (const Piece& p : runs) (p.christ ? c : o) = std::max(p.christ ? c : o, shared(b, p.words));
      Verdict v = decide(c, o);
      if (v == Verdict::Unclear) return false;
      if (v == Verdict::Christ) marks.push_back(QuoteUnit{u.inner[k].start, u.inner[k].end, {}});
    }
    return true;
  };

  std::vector<QuoteUnit> marks;
  for (std::size_t i = 0; i < n; ++i) {
    // The WEB quotations this one may pair with: between the anchors before and after it.
    std::size_t lo = 0, hi = m;
    for (std::size_t k = i; k-- > 0;)
      if (anchor[k]) {
        lo = *anchor[k];
        break;
      }
    for (std::size_t k = i + 1; k < n; ++k)
      if (anchor[k]) {
        hi = *anchor[k] + 1;
        break;
      }
    if (anchor[i]) lo = *anchor[i], hi = *anchor[i] + 1;
    std::size_t c = 0, o = 0;
    std::optional<std::size_t> partner_c, partner_o;
    for (std::size_t j = lo; j < hi && j < m; ++j) {
      if (wq[j].christ && (!partner_c || score[i][j] > c)) c = score[i][j], partner_c = j;
      if (!wq[j].christ && (!partner_o || score[i][j] > o)) o = score[i][j], partner_o = j;
    }
    Verdict v = decide(c, o);
    std::optional<std::size_t> partner = v == Verdict::Christ ? partner_c : v == Verdict::Other ? partner_o : std::nullopt;
    // A speaker quoting the Lord: the nested quotation is his, not the speaker's words around it.
    bool quotes_within = !units[i].inner.empty() && (v == Verdict::Unclear || (partner && mixed[*partner]));
    if (quotes_within) {
      if (!inner_marks(units[i], marks)) {
        out.doubt = "a quotation inside " + label(i) + " pairs as well with the Lord's words as with another's";
        return out;
      }
    } else if (v == Verdict::Unclear) {
      out.doubt = label(i) + " pairs as well with the Lord's words as with another's";
      return out;
    } else if (v == Verdict::Christ) {
      marks.push_back(QuoteUnit{units[i].start, units[i].end, {}});
    }
  }
  if (marks.empty()) {
    bool nested = std::any_of(units.begin(), units.end(), [](const QuoteUnit& u) { return !u.inner.empty(); });
    out.doubt = n == 0 ? "the WEB quotes words this text does not have"
                : out.quoted_within && !nested
                    ? "the WEB quotes the Lord inside another speaker's words; this text gives them as reported speech"
                    : "no quotation of this text pairs with the Lord's words";
  }
  out.marks = std::move(marks);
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
    std::vector<WebQuotation> wq = web_quotations(web);
    std::vector<QuoteUnit> web_units;
    std::vector<bool> christ;
    for (const WebQuotation& q : wq) web_units.push_back(q.unit), christ.push_back(q.christ);
    const std::vector<QuoteUnit>& bsb = units_of_chapter(id / 1000)[id];
    std::u32string bsb_text = to_u32(text_it->second);
    bool all = !christ.empty() && std::all_of(christ.begin(), christ.end(), [](bool b) { return b; });
    std::vector<QuoteUnit> marks;
    if (!bsb.empty() && bsb.size() == web_units.size()) {
      for (std::size_t i = 0; i < bsb.size(); ++i)
        if (christ[i]) marks.push_back(bsb[i]);
    } else if (all && !bsb.empty()) {
      marks = bsb;
    } else if (!bsb.empty() && !web_units.empty()) {
      // Interrupted sentences counted as one on both sides.
      std::vector<std::size_t> wg = sentence_groups(web.text, web_units), bg = sentence_groups(bsb_text, bsb);
      if (wg.back() == bg.back()) {
        std::vector<bool> group_christ(wg.back() + 1, false);
        for (std::size_t i = 0; i < web_units.size(); ++i) group_christ[wg[i]] = group_christ[wg[i]] || christ[i];
        for (std::size_t i = 0; i < bsb.size(); ++i)
          if (group_christ[bg[i]]) marks.push_back(bsb[i]);
      }
    }
    VerseAlignment by_words = align_by_words(bsb_text, bsb, web);
    // The count rules keep the marks they have always made, save where the WEB has the Lord
    // quoted inside another speaker's words: there the pairing by words marks the quotation
    // alone, where those rules marked the speaker's frame with it.
    if (marks.empty() || (by_words.quoted_within && by_words.doubt.empty())) marks = by_words.marks;
    if (marks.empty()) {
      report.unmarked.push_back(key + ": " + by_words.doubt);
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
