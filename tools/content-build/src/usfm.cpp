/*
 * Reads a book in two stages: the text is cut into marker and text tokens, then a state machine
 * walks them once, with the current target deciding where text goes. Raw pieces gather in the open
 * chapter's blocks and footnotes. When the chapter ends they are cleaned, joined into verse texts
 * and given offsets, and empty blocks are dropped. Faults are reported with their place and
 * reading goes on, so one run can list many of them.
 */
#include "usfm.hpp"

#include <algorithm>
#include <cctype>
#include <string>

#include "text/utf8.hpp"
#include "text_util.hpp"

namespace ostrane::content_build {
namespace {

// Either a marker (name, closing and perhaps arg are set) or a stretch of text (only text is set).
// The line is where the token starts.
struct Token {
  bool marker = false;
  std::string name;   // marker name without the backslash or the closing star
  bool closing = false;
  std::string arg;    // the number of \c and \v, the caller of \f
  std::string text;   // text tokens
  int line = 0;
};

bool is_space(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; }

// "\v 3 In the" gives a marker with name "v" and arg "3", then the text "In the". Line breaks
// inside text are kept here and collapsed later.
std::vector<Token> tokenize(std::string_view s) {
  std::vector<Token> out;
  std::size_t i = 0;
  int line = 1;
  // Takes just one white-space character, the one that ends a marker; further ones stay in the
  // text. A line break taken here must still be counted, or later messages would name the wrong
  // line.
  auto skip_one_space = [&] {
    if (i < s.size() && is_space(s[i])) {
      if (s[i] == '\n') ++line;
      ++i;
    }
  };
  auto read_word = [&] {
    std::string w;
    while (i < s.size() && !is_space(s[i]) && s[i] != '\\') w.push_back(s[i++]);
    return w;
  };
  while (i < s.size()) {
    if (s[i] == '\\') {
      Token t;
      t.marker = true;
      t.line = line;
      ++i;
      while (i < s.size() && (std::isalnum(static_cast<unsigned char>(s[i])) || s[i] == '+')) t.name.push_back(s[i++]);
      // No space is skipped after a closing star: in "\nd Lord\nd* said" the space before "said"
      // belongs to the text.
      if (i < s.size() && s[i] == '*') {
        t.closing = true;
        ++i;
      } else {
        skip_one_space();
        if (t.name == "c" || t.name == "v" || t.name == "f") {
          t.arg = read_word();
          skip_one_space();
        }
      }
      out.push_back(std::move(t));
    } else {
      Token t;
      t.line = line;
      while (i < s.size() && s[i] != '\\') {
        if (s[i] == '\n') ++line;
        t.text.push_back(s[i++]);
      }
      out.push_back(std::move(t));
    }
  }
  return out;
}

// True for an empty string as well.
bool blank(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return is_space(c); });
}

// Starts again after 26: index 0 and index 26 both give "a".
std::string letter_for(std::size_t index) { return std::string(1, static_cast<char>('a' + index % 26)); }

// Where text goes next. Ignore drops it (front matter, or no chapter open); None means a chapter
// is open but no block takes text, so words arriving there start an assumed paragraph; Refs
// gathers a reference line until end_target splits it.
enum class Target { Ignore, None, Body, Heading, Refs };
// Skip drops the text after \fr.
enum class FnStyle { Skip, Plain, Italic };

// Holds the reading state of one book. chapter_ is null outside an accepted chapter, and target_
// is then Ignore; the methods that touch blocks rely on this.
class BookReader {
 public:
  BookReader(int book, std::string_view code, std::string_view file, Content& out, Problems& problems)
      : book_(book), code_(code), file_(file), out_(out), problems_(problems) {}

  void run(const std::vector<Token>& tokens) {
    for (const Token& t : tokens) {
      // Set before the token is handled, since place() reads it for messages and for the places
      // stored in blocks and notes.
      line_ = t.line;
      if (t.marker)
        marker(t);
      else
        text(t.text);
    }
    if (nd_open_) problem("the divine name's style is not closed");
    // Must come before finish_chapter, which drops empty blocks and clears chapter_: a reference
    // line still pending needs both the chapter and its block indexes intact.
    end_target();
    finish_chapter();
    if (chapters_read_ != static_cast<int>(canon::book(book_)->chapter_count()))
      problem("the book has " + std::to_string(chapters_read_) + " chapters, the canon " +
              std::to_string(canon::book(book_)->chapter_count()));
  }

 private:
  std::string place() const {
    std::string p = std::string(code_);
    if (chapter_ != nullptr) p += " " + std::to_string(chapter_->number) + ":" + std::to_string(verse_);
    return p + " (" + std::string(file_) + " line " + std::to_string(line_) + ")";
  }
  void problem(const std::string& what) { problems_.add(place() + ": " + what); }

  // Null once the block is closed, even though the chapter still holds it. The pointer lasts until
  // the next block is added, which may move them all.
  Block* block() { return (chapter_ != nullptr && block_open_) ? &chapter_->blocks.back() : nullptr; }

  void close_block() {
    end_target();
    block_open_ = false;
    last_was_qa_ = false;
  }

  // Needs an open chapter; callers check with need_chapter first. The reference returned is good
  // until another block is opened.
  Block& open_block(std::string kind) {
    close_block();
    Block b;
    b.kind = std::move(kind);
    b.place = place();
    chapter_->blocks.push_back(std::move(b));
    block_open_ = true;
    return chapter_->blocks.back();
  }

  // The end of a heading's parallel-reference line: its labels, split at semicolons.
  void end_target() {
    // "(Psalm 14:1–7; Isaiah 59:1–17)" loses its outer brackets and gives two labels. Empty parts,
    // as after a trailing semicolon, are skipped.
    if (target_ == Target::Refs) {
      std::string list = clean(refs_text_);
      if (!list.empty() && list.front() == '(' && list.back() == ')') list = list.substr(1, list.size() - 2);
      // The \r marker sets refs_block_ to the number of blocks when it finds no fitting heading,
      // and that index is out of range here.
      Block* owner = (refs_block_ < chapter_->blocks.size()) ? &chapter_->blocks[refs_block_] : nullptr;
      if (owner == nullptr) {
        problem("a reference line with no heading before it");
      } else {
        std::size_t start = 0;
        while (start <= list.size()) {
          std::size_t semi = list.find(';', start);
          if (semi == std::string::npos) semi = list.size();
          std::string label = clean(std::string_view(list).substr(start, semi - start));
          if (!label.empty()) owner->refs.push_back(HeadingRef{label, 0, 0});
          start = semi + 1;
        }
      }
      refs_text_.clear();
    }
    target_ = chapter_ == nullptr ? Target::Ignore : Target::None;
  }

  bool need_chapter() {
    if (chapter_ != nullptr) return true;
    problem("content before the first chapter");
    return false;
  }

  // The block starts without segments; text() adds them as words arrive. A paragraph marker with
  // no words after it therefore leaves an empty block, which finish_chapter removes.
  void body_block(std::string kind, std::optional<int> level, bool refrain, bool declarative, bool super) {
    if (!need_chapter()) return;
    Block& b = open_block(std::move(kind));
    b.poetry_level = level;
    b.refrain = refrain;
    b.declarative = declarative;
    b.superscription = super;
    target_ = Target::Body;
  }

  void heading_block(std::string kind, HeadingKind heading) {
    if (!need_chapter()) return;
    Block& b = open_block(std::move(kind));
    b.heading = heading;
    // One segment with no verse takes the whole heading. text() appends to segments.back(), so it
    // has to exist before any text comes.
    b.segments.push_back(Segment{});
    target_ = Target::Heading;
  }

  void marker(const Token& t) {
    const std::string& m = t.name;
    // Inside a note all markers go to footnote_marker, so the block and target around the note
    // stay as they were and body text resumes after \f*.
    if (in_footnote_) {
      footnote_marker(t);
      return;
    }
    if (m == "nd" || m == "+nd") {
      divine_name_marker(t, nd_open_);
      return;
    }
    // A note may stand inside the styled name, so \f leaves the style open; the note tracks its
    // own in fn_nd_open_.
    if (nd_open_ && m != "f") {
      problem("the divine name's style is not closed before \\" + m);
      nd_open_ = false;
    }
    if (m == "id" || m == "h" || m == "toc1" || m == "toc2" || m == "toc3" || m == "mt1") {
      close_block();
      target_ = Target::Ignore;
    } else if (m == "c") {
      // Closes first, so that pending references reach the old chapter before finish_chapter lets
      // go of it.
      close_block();
      finish_chapter();
      start_chapter(t.arg);
    } else if (m == "p" || m == "m" || m == "pmo" || m == "pi1") {
      body_block("p", std::nullopt, false, false, false);
    } else if (m == "q1" || m == "li1") {
      body_block("p", 1, false, false, false);
    } else if (m == "q2" || m == "li2") {
      body_block("p", 2, false, false, false);
    } else if (m == "qr") {
      body_block("p", std::nullopt, true, false, false);
    } else if (m == "pc") {
      body_block("p", std::nullopt, false, true, false);
    } else if (m == "d") {
      body_block("p", std::nullopt, false, false, true);
    } else if (m == "b") {
      close_block();
    } else if (m == "s1" || m == "s2") {
      heading_block("hdg", m == "s1" ? HeadingKind::Section1 : HeadingKind::Section2);
    } else if (m == "ms") {
      heading_block("label", HeadingKind::Major);
    } else if (m == "qa") {
      // Two \qa with no other marker between them share one block: "\qa א" then "\qa ALEPH" gives
      // one label with a space between the parts.
      if (last_was_qa_ && block() != nullptr) {
        // The Hebrew letter and its name make one label.
        end_target();
        block()->segments.back().text += ' ';
        target_ = Target::Heading;
      } else {
        heading_block("label", HeadingKind::Acrostic);
      }
      // Set after heading_block, which clears the flag through close_block. The return keeps the
      // reset at the end of this method from clearing it again.
      last_was_qa_ = true;
      return;
    } else if (m == "r" || m == "mr") {
      if (!need_chapter()) return;
      std::size_t owner = chapter_->blocks.size();
      // Looks at the last block alone: \r needs a section heading there and \mr a major one.
      // Otherwise owner keeps the out-of-range value that end_target reports.
      for (std::size_t i = chapter_->blocks.size(); i-- > 0;) {
        const Block& b = chapter_->blocks[i];
        if (b.kind != "p") {
          if ((m == "r" && b.kind == "hdg") || (m == "mr" && b.heading == HeadingKind::Major)) owner = i;
          break;
        }
        break;
      }
      // Ends an earlier reference line while refs_block_ still names that line's heading, so the
      // new owner is stored only afterwards.
      close_block();
      refs_block_ = owner;
      target_ = Target::Refs;
    } else if (m == "v") {
      verse_marker(t.arg);
    } else if (m == "f") {
      start_footnote();
    } else {
      problem("unknown marker \\" + m + (t.closing ? "*" : ""));
    }
    last_was_qa_ = false;
  }

  // The divine name is printed in capitals, as the rest of the edition writes it ("LORD", "GOD").
  void divine_name_marker(const Token& t, bool& open) {
    if (t.closing) {
      if (!open) problem("the divine name's style is closed but was not opened");
      open = false;
      return;
    }
    if (open) problem("the divine name's style is opened inside itself");
    open = true;
    if (chapter_ != nullptr) ++out_.divine_name_runs[book_];
  }

  void start_chapter(const std::string& arg) {
    int n = std::atoi(arg.c_str());
    const CanonBook* cb = canon::book(book_);
    // A number that does not parse comes out of atoi as 0 and is refused here. A refused chapter
    // leaves chapters_read_ alone, and its text is ignored until a chapter with the expected
    // number starts.
    if (n != chapters_read_ + 1 || n < 1 || n > cb->chapter_count()) {
      problem("chapter " + arg + " out of order");
      chapter_ = nullptr;
      target_ = Target::Ignore;
      return;
    }
    chapters_read_ = n;
    out_.chapters.push_back(Chapter{book_, n, {}, {}});
    // Points into the vector, so it would dangle after another push_back. finish_chapter clears it
    // before the next chapter is added.
    chapter_ = &out_.chapters.back();
    verse_ = 0;
    verse_from_super_ = false;
    block_open_ = false;
    target_ = Target::None;
  }

  void verse_marker(const std::string& arg) {
    if (chapter_ == nullptr) return;
    if (arg.empty() || !std::all_of(arg.begin(), arg.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); })) {
      problem("verse number \"" + arg + "\" is not a number");
      return;
    }
    int n = std::atoi(arg.c_str());
    // \d text has already moved verse_ to 1, so the printed \v 1 is taken once without being seen
    // as a repeat.
    if (verse_from_super_ && verse_ == 1 && n == 1) {
      verse_from_super_ = false;  // the superscription already began verse 1
    } else {
      int expected = verse_ + 1;
      while (canon::is_omitted(make_verse_id(book_, chapter_->number, expected))) ++expected;
      if (n != expected) problem("verse " + arg + " where verse " + std::to_string(expected) + " was expected");
      // Takes the printed number even after a mismatch, so one gap is reported once and not again
      // at each later verse.
      verse_ = n;
      verse_from_super_ = false;
    }
    if (target_ != Target::Body) implicit_paragraph();
  }

  // A verse or text right after a heading or a blank line, with no paragraph marker: the
  // printed page starts a paragraph there.
  void implicit_paragraph() {
    out_.notes.push_back(place() + ": no paragraph marker before the text; a paragraph is assumed");
    body_block("p", std::nullopt, false, false, false);
  }

  // Body text belongs to the current verse; a superscription before verse 1 begins verse 1.
  bool ensure_verse() {
    if (verse_ != 0) return true;
    Block* b = block();
    if (b != nullptr && b->superscription) {
      verse_ = 1;
      verse_from_super_ = true;
      return true;
    }
    return false;
  }

  void text(const std::string& s) {
    if (in_footnote_) {
      footnote_text(s);
      return;
    }
    switch (target_) {
      case Target::Ignore:
        return;
      case Target::None:
        if (blank(s)) return;
        implicit_paragraph();
        break;
      case Target::Heading:
        // block() cannot be null here: this target is set only with a heading block open, and
        // closing the block resets it.
        block()->segments.back().text += nd_open_ ? to_upper(s) : s;
        return;
      case Target::Refs:
        refs_text_ += s;
        return;
      case Target::Body:
        break;
    }
    // White space between a paragraph marker and the first \v is no fault.
    if (blank(s) && verse_ == 0) return;
    if (!ensure_verse()) {
      problem("text before the first verse: \"" + clean(s) + "\"");
      return;
    }
    Block* b = block();
    VerseId id = make_verse_id(book_, chapter_->number, verse_);
    // A new segment starts when the verse changes inside a block. A verse running over several
    // blocks has a segment in each, joined again by finish_chapter.
    if (b->segments.empty() || b->segments.back().verse != id) {
      Segment seg;
      seg.verse = id;
      b->segments.push_back(std::move(seg));
    }
    if (nd_open_) {
      std::string upper = to_upper(s);
      // Counts one use of the styled word, as in "LORD". finish_chapter adds the times the same
      // word stands in the verse's unstyled text.
      if (std::string word = clean(upper); !word.empty()) ++divine_name_[id][word];
      plain_text_[id] += '\x01';  // no word of the plain text runs across the styled one
      b->segments.back().text += upper;
    } else {
      plain_text_[id] += s;
      b->segments.back().text += s;
    }
  }

  // Footnotes.
  void start_footnote() {
    if (chapter_ == nullptr) return;
    Footnote f;
    f.place = place();
    // Calling ensure_verse here lets a note in a superscription begin verse 1, just as its text
    // would.
    if (target_ == Target::Body && ensure_verse()) {
      f.verse = make_verse_id(book_, chapter_->number, verse_);
    } else if (verse_ != 0) {
      f.verse = make_verse_id(book_, chapter_->number, verse_);
    } else {
      problem("a footnote before the first verse");
    }
    chapter_->footnotes.push_back(std::move(f));
    in_footnote_ = true;
    fn_style_ = FnStyle::Plain;
    in_xt_ = false;
    fn_nd_open_ = false;
  }

  // The note being read is the last of the chapter; valid only while in_footnote_ holds.
  Footnote& footnote() { return chapter_->footnotes.back(); }

  void footnote_marker(const Token& t) {
    const std::string& m = t.name;
    if (m == "f" && t.closing) {
      if (in_xt_) problem("a footnote reference left open");
      if (fn_nd_open_) problem("the divine name's style is not closed in a footnote");
      restore_lost_spaces(footnote());
      finish_runs(footnote().runs);
      in_footnote_ = false;
      in_xt_ = false;
    } else if (m == "fr" && !t.closing) {
      fn_style_ = FnStyle::Skip;
    } else if (m == "ft" && !t.closing) {
      fn_style_ = FnStyle::Plain;
    } else if ((m == "fq" || m == "fqa") && !t.closing) {
      fn_style_ = FnStyle::Italic;
    } else if (m == "+xt") {
      if (!t.closing) {
        in_xt_ = true;
        // Reference text is gathered apart and becomes a run of its own only at the closing
        // marker.
        xt_text_.clear();
      } else {
        in_xt_ = false;
        add_ref_run(xt_text_);
      }
    } else if (m == "+nd" || m == "nd") {
      divine_name_marker(t, fn_nd_open_);
    } else if (m == "+fv") {
      // A verse number inside a note keeps its words in the surrounding run.
    } else {
      problem("unknown marker in a footnote \\" + m + (t.closing ? "*" : ""));
    }
  }

  void footnote_text(const std::string& s) {
    if (in_xt_) {
      xt_text_ += s;
      return;
    }
    if (fn_style_ == FnStyle::Skip) return;
    add_run(fn_nd_open_ ? to_upper(s) : s, fn_style_ == FnStyle::Italic);
  }

  // Extends the last run when the style matches, so a run is split only at a change of style or at
  // a reference. A lone space is kept, as it may part two words.
  void add_run(const std::string& s, bool italic) {
    auto& runs = footnote().runs;
    std::string t = collapse_spaces(s);
    if (t.empty()) return;
    if (!runs.empty() && !runs.back().is_ref && runs.back().italic == italic) {
      runs.back().text += t;
    } else {
      runs.push_back(Run{t, italic, false, std::nullopt});
    }
  }

  // A printed reference; punctuation the typesetter put inside the marker stays as plain text.
  void add_ref_run(const std::string& raw) {
    std::string label = collapse_spaces(raw);
    std::string lead, tail;
    while (!label.empty() && label.front() == ' ') {
      lead += ' ';
      label.erase(0, 1);
    }
    while (!label.empty() && (label.back() == ',' || label.back() == ';' || label.back() == '.' || label.back() == ' ')) {
      tail.insert(tail.begin(), label.back());
      label.pop_back();
    }
    if (!lead.empty()) add_run(lead, false);
    if (!label.empty()) footnote().runs.push_back(Run{label, false, true, std::nullopt});
    if (!tail.empty()) add_run(tail, false);
  }

  // A quoted run and the plain words after it with a letter on each side ("\+nd Lord\+nd*\ft or"):
  // the source lost the space between them, as the printed note has it.
  void restore_lost_spaces(Footnote& f) {
    auto alnum = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; };
    for (std::size_t i = 1; i < f.runs.size(); ++i) {
      Run& before = f.runs[i - 1];
      Run& after = f.runs[i];
      // Looks only at borders between italic and plain runs; those beside a reference are left
      // alone.
      if (before.is_ref || after.is_ref || before.italic == after.italic || before.text.empty() || after.text.empty()) continue;
      if (!alnum(before.text.back()) || !alnum(after.text.front())) continue;
      out_.notes.push_back(f.place + ": no space between \"" + before.text + "\" and \"" + after.text.substr(0, 12) +
                           "\" in a note; one is put in");
      after.text.insert(after.text.begin(), ' ');
    }
  }

  // Joins space across run boundaries, trims the ends, drops empty runs.
  static void finish_runs(std::vector<Run>& runs) {
    // When a run ends in a space, the next one loses its leading spaces, so the join shows one.
    // References are not altered.
    for (std::size_t i = 1; i < runs.size(); ++i) {
      if (!runs[i - 1].text.empty() && runs[i - 1].text.back() == ' ') {
        while (!runs[i].text.empty() && runs[i].text.front() == ' ' && !runs[i].is_ref) runs[i].text.erase(0, 1);
      }
    }
    if (!runs.empty()) {
      while (!runs.front().text.empty() && runs.front().text.front() == ' ') runs.front().text.erase(0, 1);
      while (!runs.back().text.empty() && runs.back().text.back() == ' ') runs.back().text.pop_back();
    }
    runs.erase(std::remove_if(runs.begin(), runs.end(), [](const Run& r) { return r.text.empty(); }), runs.end());
    // Merge neighbours of one style left apart by a dropped run.
    std::vector<Run> merged;
    for (Run& r : runs) {
      if (!merged.empty() && !merged.back().is_ref && !r.is_ref && merged.back().italic == r.italic)
        merged.back().text += r.text;
      else
        merged.push_back(std::move(r));
    }
    runs = std::move(merged);
  }

  // Turns the raw pieces of a chapter into verse texts and offset-carrying segments.
  void finish_chapter() {
    if (chapter_ == nullptr) return;
    if (in_footnote_) problem("a footnote left open at the end of the chapter");
    in_footnote_ = false;
    Chapter& ch = *chapter_;
    // Indexes into the chapter's blocks and segments. They hold only until the segments are
    // rebuilt below.
    struct Piece {
      std::size_t block, seg;
    };
    std::map<VerseId, std::vector<Piece>> pieces;
    std::vector<VerseId> order;
    for (std::size_t bi = 0; bi < ch.blocks.size(); ++bi) {
      for (std::size_t si = 0; si < ch.blocks[bi].segments.size(); ++si) {
        Segment& seg = ch.blocks[bi].segments[si];
        // Trimmed before any offset is worked out, since offsets count characters of the cleaned
        // text.
        seg.text = clean(seg.text);
        if (seg.verse && !seg.text.empty()) {
          if (pieces.find(*seg.verse) == pieces.end()) order.push_back(*seg.verse);
          pieces[*seg.verse].push_back(Piece{bi, si});
        }
      }
    }
    for (VerseId v : order) {
      std::string text;
      std::uint32_t offset = 0;
      // Pieces are joined by one space, which the offset counts too: "In the beginning" (16) and
      // "God created" start at 0 and 17.
      for (const Piece& p : pieces[v]) {
        Segment& seg = ch.blocks[p.block].segments[p.seg];
        if (!text.empty()) {
          text += ' ';
          offset += 1;
        }
        seg.verse_offset = offset;
        text += seg.text;
        // Offsets count Unicode scalars, not bytes: a curly quote is three bytes but moves the
        // offset by 1.
        offset += static_cast<std::uint32_t>(text::count_scalars(seg.text).value_or(0));
      }
      // emplace keeps the text stored first, so a repeated verse is reported and does not replace
      // it.
      if (!out_.verse_text.emplace(v, text).second) problems_.add(std::string(code_) + ": verse " + std::to_string(v) + " appears twice");
      // The numeral segment goes right before the verse's first text segment.
      const Piece& first = pieces[v].front();
      ch.blocks[first.block].segments[first.seg].marker = true;  // placeholder, replaced below
    }
    for (Block& b : ch.blocks) {
      std::vector<Segment> segs;
      for (Segment& s : b.segments) {
        // Verse segments that held only white space go. They were never put in `pieces`, so none
        // of them carries the numeral's flag.
        if (s.verse && s.text.empty()) continue;
        if (s.marker) {
          Segment numeral;
          numeral.verse = s.verse;
          numeral.marker = true;
          numeral.anchor = true;
          segs.push_back(std::move(numeral));
          // The flag moves to the new numeral segment; left set, it would make the verse's words
          // look like a numeral.
          s.marker = false;
        }
        if (!s.verse && s.text.empty()) continue;
        segs.push_back(std::move(s));
      }
      b.segments = std::move(segs);
    }
    // Must follow the rebuilding of segments, which is what leaves a block empty, as with \p
    // directly before \q1.
    ch.blocks.erase(std::remove_if(ch.blocks.begin(), ch.blocks.end(), [](const Block& b) { return b.segments.empty(); }),
                    ch.blocks.end());
    for (std::size_t i = 0; i < ch.footnotes.size(); ++i) ch.footnotes[i].letter = letter_for(i);
    for (auto& [v, words] : divine_name_) {
      std::string plain = collapse_spaces(plain_text_[v]);
      // Both sides have collapsed spaces, so a name of two words still matches across a line break
      // in the source. The \x01 marks are not white space and keep the parts apart.
      for (auto& [word, count] : words) count += count_occurrences(plain, word);
      out_.divine_name_words[v] = std::move(words);
    }
    divine_name_.clear();
    plain_text_.clear();
    chapter_ = nullptr;
  }

  int book_;
  std::string_view code_, file_;
  Content& out_;
  Problems& problems_;
  int line_ = 0;
  // Number of the last accepted chapter; the next must be one higher.
  int chapters_read_ = 0;
  Chapter* chapter_ = nullptr;
  // 0 until the chapter's first verse begins.
  int verse_ = 0;
  // True from the moment a superscription begins verse 1 until the next accepted verse number.
  bool verse_from_super_ = false;
  bool block_open_ = false;
  bool last_was_qa_ = false;
  Target target_ = Target::Ignore;
  std::string refs_text_;
  // Index of the heading that takes the pending references; it has meaning only while target_ is
  // Refs.
  std::size_t refs_block_ = 0;
  bool in_footnote_ = false;
  FnStyle fn_style_ = FnStyle::Plain;
  bool in_xt_ = false;
  std::string xt_text_;
  bool nd_open_ = false;
  bool fn_nd_open_ = false;
  // This chapter's verses with the divine name: the capitalised words, and the verses' other text.
  std::map<VerseId, std::map<std::string, int>> divine_name_;
  std::map<VerseId, std::string> plain_text_;
};

}  // namespace

// The reader is local, and the views of code and file name need to last only for this call.
void read_usfm_book(int book, std::string_view code, std::string_view file_name, std::string_view text, Content& out,
                    Problems& problems) {
  BookReader reader(book, code, file_name, out, problems);
  reader.run(tokenize(text));
}

}  // namespace ostrane::content_build
