/*
 * Turns the markup of a topical index into a flat list of topics, whose parents are indices into
 * that same list. read_naves pairs each "$$$" headword line with the markup line after it and
 * hands both to a fresh EntryReader. The reader gathers words and citations in one pending Line,
 * and a line break, an item or a list boundary flushes it into a child topic or an entry of the
 * parent. Each citation goes through osis_as_printed and then parse_osis_ref to become a verse
 * range. Citations without a range are counted in the report, while an unclosed tag becomes a
 * problem.
 */
#include "naves.hpp"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "text/utf8.hpp"
#include "text_util.hpp"

namespace ostrane::content_build {
namespace {

// The order is the canon's, because parse_point takes index + 1 as the book number: "Gen" is 1 and
// "Col" is 51, the number osis_as_printed tests for.
constexpr std::string_view kOsisBooks[66] = {
    "Gen",  "Exod", "Lev",   "Num",  "Deut", "Josh", "Judg", "Ruth",   "1Sam",   "2Sam",  "1Kgs",  "2Kgs",
    "1Chr", "2Chr", "Ezra",  "Neh",  "Esth", "Job",  "Ps",   "Prov",   "Eccl",   "Song",  "Isa",   "Jer",
    "Lam",  "Ezek", "Dan",   "Hos",  "Joel", "Amos", "Obad", "Jonah",  "Mic",    "Nah",   "Hab",   "Zeph",
    "Hag",  "Zech", "Mal",   "Matt", "Mark", "Luke", "John", "Acts",   "Rom",    "1Cor",  "2Cor",  "Gal",
    "Eph",  "Phil", "Col",   "1Thess", "2Thess", "1Tim", "2Tim", "Titus", "Phlm", "Heb", "Jas", "1Pet",
    "2Pet", "1John", "2John", "3John", "Jude", "Rev"};

struct OsisPoint {
  int book = 0;
  int chapter = 0;
  int verse = 0;  // 0: the whole chapter
};

// "Exod.6.16" gives book 2, chapter 6, verse 16, and "1Chr.24" gives verse 0. Only the form is
// checked here; whether the chapter exists is left to parse_osis_ref.
std::optional<OsisPoint> parse_point(std::string_view s) {
  std::size_t d1 = s.find('.');
  if (d1 == std::string_view::npos) return std::nullopt;
  std::string_view code = s.substr(0, d1);
  OsisPoint p;
  for (int b = 0; b < 66; ++b)
    if (kOsisBooks[b] == code) p.book = b + 1;
  if (p.book == 0) return std::nullopt;
  std::string_view rest = s.substr(d1 + 1);
  std::size_t d2 = rest.find('.');
  auto number = [](std::string_view n) -> int {
    // Four digits at most keep atoi within the range of int. The -1 for an empty part makes
    // "Gen.1." fail instead of reading as a whole chapter.
    if (n.empty() || n.size() > 4) return -1;
    for (char c : n)
      if (!std::isdigit(static_cast<unsigned char>(c))) return -1;
    return std::atoi(std::string(n).c_str());
  };
  p.chapter = number(rest.substr(0, d2));
  p.verse = d2 == std::string_view::npos ? 0 : number(rest.substr(d2 + 1));
  if (p.chapter < 1 || p.verse < 0) return std::nullopt;
  return p;
}

// Undoes one level of escaping: "&amp;gt;" comes out as "&gt;". An entity it does not know is
// copied as it stands.
std::string decode_entities(std::string_view s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '&') {
      std::size_t semi = s.find(';', i);
      // The length limit keeps a bare ampersand from pairing with a semicolon much further on in
      // the text.
      if (semi != std::string_view::npos && semi - i <= 10) {
        std::string_view ent = s.substr(i + 1, semi - i - 1);
        bool done = true;
        if (ent == "amp") out += '&';
        else if (ent == "lt") out += '<';
        else if (ent == "gt") out += '>';
        else if (ent == "quot") out += '"';
        else if (ent == "apos") out += '\'';
        else if (ent.size() > 1 && ent[0] == '#') {
          // "&#x2019;" is read in base 16 and "&#8217;" in base 10, both giving the same
          // character. A reference without digits yields 0 and stays as written.
          long cp = ent[1] == 'x' ? std::strtol(std::string(ent.substr(2)).c_str(), nullptr, 16)
                                  : std::strtol(std::string(ent.substr(1)).c_str(), nullptr, 10);
          if (cp > 0) text::append_utf8(out, static_cast<char32_t>(cp));
          else done = false;
        } else {
          done = false;
        }
        if (done) {
          i = semi;
          continue;
        }
      }
    }
    out += s[i];
  }
  return out;
}

// Gives an empty string both when the attribute is absent and when its closing quote is; the
// caller then treats the ref as plain words.
std::string attribute(std::string_view tag, std::string_view name) {
  std::string key = std::string(name) + "=\"";
  std::size_t at = tag.find(key);
  if (at == std::string_view::npos) return {};
  std::size_t start = at + key.size();
  std::size_t end = tag.find('"', start);
  if (end == std::string_view::npos) return {};
  return std::string(tag.substr(start, end - start));
}

// One printed line (or list item): the words before its first citation, then the citations.
struct Line {
  std::string name;
  std::string refs;  // citations as printed, spacing normalised
  struct Cite {
    std::string label;
    std::string osis;
  };
  std::vector<Cite> cites;
  // Set by the first citation. From then on text between citations goes to `refs` and no longer to
  // `name`.
  bool in_refs = false;
  bool any() const { return !clean(name).empty() || !cites.empty(); }
};

// Reads the markup of one entry, then is done. It keeps topics as indices, since push_back may
// move the vector's elements and leave a pointer or reference dangling.
class EntryReader {
 public:
  EntryReader(std::string headword, std::vector<Topic>& topics, NaveReport& report, Problems& problems)
      : topics_(topics), report_(report), problems_(problems), headword_(std::move(headword)) {}

  void run(std::string_view markup) {
    Topic root;
    root.name = title_case(headword_);
    root.path = root.name;
    root.depth = 0;
    // Taken before the push, so it is the index the root topic is about to get.
    root_ = topics_.size();
    topics_.push_back(root);
    line_parent_ = root_;
    std::size_t i = 0;
    while (i < markup.size()) {
      if (markup[i] == '<') {
        std::size_t end = markup.find('>', i);
        if (end == std::string_view::npos) {
          problems_.add("nave.imp " + headword_ + ": unclosed tag");
          return;
        }
        tag(markup.substr(i + 1, end - i - 1));
        i = end + 1;
      } else {
        std::size_t end = markup.find('<', i);
        if (end == std::string_view::npos) end = markup.size();
        // Some markup reached the dump escaped twice ("&amp;gt;"): decode to the end and drop
        // the stray angle brackets left of it.
        std::string t = decode_entities(markup.substr(i, end - i));
        // "&amp;gt;" was made "&gt;" above; this loop turns it into ">" and stops when a further
        // pass changes nothing.
        for (std::string again = decode_entities(t); again != t; again = decode_entities(t)) t = again;
        t.erase(std::remove_if(t.begin(), t.end(), [](char c) { return c == '<' || c == '>'; }), t.end());
        text(t);
        i = end;
      }
    }
    // The last line may have no tag after it to flush it.
    flush(line_, current_parent());
  }

 private:
  std::size_t current_parent() const { return in_list_ ? list_parent_ : root_; }

  void tag(std::string_view t) {
    bool closing = !t.empty() && t.front() == '/';
    std::string_view name = t.substr(closing ? 1 : 0);
    // Cuts at a space or slash, so "lb/" reads as "lb" and "ref osisRef=..." as "ref". The leading
    // slash of a closing tag is already off.
    name = name.substr(0, name.find_first_of(" /"));
    if (name == "lb") {
      flush(line_, current_parent());
    } else if (name == "list" && !closing) {
      // Items under the line just read; a line that named nothing leaves them to its parent.
      std::optional<std::size_t> made = flush(line_, root_);
      // A line holding only citations makes no topic. The list then hangs under the topic made
      // last, or under the root when there is none yet.
      list_parent_ = made.value_or(last_line_topic_.value_or(root_));
      in_list_ = true;
    } else if (name == "list" && closing) {
      flush(line_, list_parent_);
      in_list_ = false;
    } else if (name == "item") {
      // Opening and closing item tags both come here. The second flush finds an empty line and
      // adds nothing.
      flush(line_, current_parent());
    } else if (name == "ref" && !closing) {
      ref_osis_ = attribute(t, "osisRef");
      in_ref_ = true;
      ref_text_.clear();
    } else if (name == "ref" && closing) {
      // Must be cleared before text() is called below, which would otherwise append the words to
      // ref_text_ again and not to the line.
      in_ref_ = false;
      std::string label = clean(ref_text_);
      if (ref_osis_.empty() || label.empty()) {
        text(ref_text_);  // a pointer to another topic reads as words
      } else {
        if (!line_.in_refs) {
          line_.in_refs = true;
        } else {
          // Trims the end of `refs` so that one space precedes the new label: "Ex 6:16;  "
          // followed by "Josh 21:4" becomes "Ex 6:16; Josh 21:4".
          std::string& r = line_.refs;
          while (!r.empty() && r.back() == ' ') r.pop_back();
          if (!r.empty() && (r.back() == ',' || r.back() == ';')) r += ' ';
          else if (!r.empty()) r += ' ';
        }
        // The label goes into `refs` and `cites` in the same order; flush depends on that when it
        // looks the labels up again.
        line_.refs += label;
        line_.cites.push_back(Line::Cite{label, ref_osis_});
      }
    }
    // entryFree, def and the rest carry nothing to show.
  }

  // Inside a ref the words are held back until its closing tag, when it is known whether they are
  // a citation.
  void text(const std::string& s) {
    if (in_ref_) {
      ref_text_ += s;
      return;
    }
    if (line_.in_refs) line_.refs += collapse_spaces(s);
    else line_.name += s;
  }

  // Makes the line a child topic of `parent` (with its citations as the one entry), or, when it
  // has no words of its own, an entry of `parent`. Returns the topic made.
  std::optional<std::size_t> flush(Line& line, std::size_t parent) {
    std::optional<std::size_t> made;
    std::string name = clean(line.name);
    // The arrow takes three bytes in UTF-8, hence the 3.
    if (name.rfind("\xE2\x86\x92", 0) == 0) name = clean(name.substr(3));  // the arrow of a sub-topic
    std::string refs = clean(line.refs);
    while (!refs.empty() && (refs.back() == ',' || refs.back() == ';')) refs = clean(refs.substr(0, refs.size() - 1));
    // Nothing to show, but the line is still reset so that stray separators do not leak into the
    // next one.
    if (name.empty() && line.cites.empty()) {
      line = Line{};
      return made;
    }
    std::size_t owner = parent;
    if (!name.empty()) {
      Topic t;
      t.parent = parent;
      t.name = name;
      // The path is the parent's plus this name, so the parent has to be in the list already. The
      // topic is completed before push_back, which may move the parent.
      t.path = topics_[parent].path + " \xE2\x80\xBA " + name;
      t.depth = topics_[parent].depth + 1;
      owner = topics_.size();
      topics_.push_back(std::move(t));
      made = owner;
      last_line_topic_ = owner;
    }
    if (!line.cites.empty()) {
      TopicEntry e;
      e.ref_text = refs;
      // Each label is searched for after the end of the one before, so a short label such as "17"
      // that occurs twice is matched to successive places.
      std::size_t from = 0;
      std::string book;  // the book as printed last; "17" after "Co 8:16" is in it too
      for (const Line::Cite& c : line.cites) {
        // "Co 8:16" sets the book to "Co"; a following "17" has no space and keeps it. "1 Co 3:4"
        // gives "1 Co", which osis_as_printed leaves alone.
        if (std::size_t sp = c.label.rfind(' '); sp != std::string::npos) book = c.label.substr(0, sp);
        std::size_t at = e.ref_text.find(c.label, from);
        if (at == std::string::npos) {
          problems_.add("nave.imp " + headword_ + ": citation \"" + c.label + "\" lost from \"" + e.ref_text + "\"");
          continue;
        }
        from = at + c.label.size();
        auto range = parse_osis_ref(osis_as_printed(c.osis, book));
        if (!range) {
          // The citation stays in the printed text of the entry and only loses its target.
          ++report_.dropped_targets;
          report_.dropped_examples.push_back(headword_ + ": " + c.osis);
          continue;
        }
        e.targets.push_back(TopicTarget{c.label, range->start, range->end});
      }
      topics_[owner].entries.push_back(std::move(e));
    }
    line = Line{};
    return made;
  }

  std::vector<Topic>& topics_;
  NaveReport& report_;
  Problems& problems_;
  std::string headword_;
  std::size_t root_ = 0;
  std::size_t line_parent_ = 0;
  std::size_t list_parent_ = 0;
  // Moved on by flush for each topic made from a line, list items included; the root does not
  // count.
  std::optional<std::size_t> last_line_topic_;
  bool in_list_ = false;
  bool in_ref_ = false;
  std::string ref_osis_;
  std::string ref_text_;
  Line line_;
};

}  // namespace

// Words are split at spaces, hyphens, commas, opening brackets and slashes. An apostrophe does not
// split, so the S in "LORD'S" stays small.
std::string title_case(std::string_view headword) {
  static const std::string_view kMinor[] = {"a", "an", "and", "as", "at", "by", "for", "from", "in", "into",
                                            "of", "on", "or", "the", "to", "with"};
  std::string lower;
  for (char c : headword) lower.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
  std::string out;
  std::size_t i = 0;
  bool first_word = true;
  while (i < lower.size()) {
    if (lower[i] == ' ' || lower[i] == '-' || lower[i] == ',' || lower[i] == '(' || lower[i] == '/') {
      out.push_back(lower[i++]);
      continue;
    }
    std::size_t end = i;
    while (end < lower.size() && lower[end] != ' ' && lower[end] != '-' && lower[end] != ',' && lower[end] != '(' &&
           lower[end] != '/')
      ++end;
    std::string word = lower.substr(i, end - i);
    bool minor = false;
    // The first word is capitalised even when it is a minor one: "THE WAY" gives "The Way", not
    // "the Way".
    if (!first_word)
      for (std::string_view m : kMinor)
        if (word == m) minor = true;
    if (!minor && !word.empty() && std::isalpha(static_cast<unsigned char>(word[0])))
      word[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(word[0])));
    out += word;
    first_word = false;
    i = end;
  }
  return out;
}

std::string osis_as_printed(std::string_view osis, std::string_view book) {
  constexpr int kColossians = 51;
  auto point = parse_point(osis.substr(0, osis.find('-')));
  // All three must hold: printed under "Co", coded as Colossians, and a chapter beyond its four.
  // So "Col.8.16" becomes "2Cor.8.16", while "Col.3.1" is kept even under "Co". For a range the
  // start alone decides.
  if (book != "Co" || !point || point->book != kColossians ||
      point->chapter <= canon::BOOKS[kColossians - 1].chapter_count())
    return std::string(osis);
  auto mend = [](std::string_view part) {
    return part.substr(0, 4) == "Col." ? "2Cor." + std::string(part.substr(4)) : std::string(part);
  };
  std::size_t dash = osis.find('-');
  if (dash == std::string_view::npos) return mend(osis);
  // Both ends are mended, since parse_osis_ref refuses a range that runs from one book into
  // another.
  return mend(osis.substr(0, dash)) + "-" + mend(osis.substr(dash + 1));
}

std::optional<OsisRange> parse_osis_ref(std::string_view ref) {
  std::size_t dash = ref.find('-');
  auto a = parse_point(ref.substr(0, dash));
  if (!a) return std::nullopt;
  // Without a dash the end equals the start, so "1Chr.24" has verse 0 at both ends and becomes
  // verses 1 to 31.
  OsisPoint b = *a;
  if (dash != std::string_view::npos) {
    auto e = parse_point(ref.substr(dash + 1));
    if (!e) return std::nullopt;
    b = *e;
  }
  auto count_a = canon::verse_count(a->book, a->chapter);
  auto count_b = canon::verse_count(b.book, b.chapter);
  if (!count_a || !count_b) return std::nullopt;
  int sv = a->verse == 0 ? 1 : a->verse;
  // Only the end is clamped. A start past its chapter names no verse at all, so the reference is
  // refused.
  if (sv > *count_a) return std::nullopt;
  int ev = b.verse == 0 ? *count_b : std::min<int>(b.verse, *count_b);
  VerseId start = make_verse_id(a->book, a->chapter, sv);
  VerseId end = make_verse_id(b.book, b.chapter, ev);
  // Ranges that cross books or run backwards are refused, so a returned range lies in one book
  // with start <= end.
  if (a->book != b.book || end < start) return std::nullopt;
  return OsisRange{start, end};
}

NaveReport read_naves(std::string_view imp, std::vector<Topic>& topics, Problems& problems) {
  NaveReport report;
  std::size_t pos = 0;
  while (pos < imp.size()) {
    std::size_t eol = imp.find('\n', pos);
    if (eol == std::string_view::npos) eol = imp.size();
    std::string_view line = imp.substr(pos, eol - pos);
    pos = eol + 1;
    // Lines outside a headword and its body are skipped, blank ones among them.
    if (line.substr(0, 3) != "$$$") continue;
    std::string headword = clean(line.substr(3));
    std::size_t body_end = imp.find('\n', pos);
    if (body_end == std::string_view::npos) body_end = imp.size();
    std::string_view markup = imp.substr(pos, body_end - pos);
    pos = body_end + 1;
    // A new reader for each entry, so no list, pending line or last topic carries over from the
    // entry before.
    EntryReader(headword, topics, report, problems).run(markup);
  }
  return report;
}

}  // namespace ostrane::content_build
