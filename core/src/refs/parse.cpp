/*
 * Turns a typed line into tokens, reads a book key and up to two chapter and verse parts from
 * them, and fits those parts into each book the key may name. An empty optional means the text is
 * no reference at all, while an Invalid result means it reads as one but names no place. The token
 * position is handed by reference from step to step, so the book key has to be read before the
 * parts. When the normal reading gives nothing, suggest_jump runs the same steps with the nearest
 * known book name.
 */
#include "refs/parse.hpp"

#include <limits>

#include "refs/abbrev.hpp"
#include "refs/unicode.hpp"

namespace ostrane::refs {

InvalidReason InvalidReason::no_such_chapter(std::string book, std::uint32_t chapter, std::uint16_t chapters) {
  InvalidReason r;
  r.kind = Kind::NoSuchChapter;
  r.book = std::move(book);
  r.chapter = chapter;
  r.chapters = chapters;
  return r;
}
InvalidReason InvalidReason::verse_numbers_start_at_one(std::string book, std::uint16_t chapter) {
  InvalidReason r;
  r.kind = Kind::VerseNumbersStartAtOne;
  r.book = std::move(book);
  r.chapter = chapter;
  return r;
}
InvalidReason InvalidReason::range_runs_backwards(std::string book) {
  InvalidReason r;
  r.kind = Kind::RangeRunsBackwards;
  r.book = std::move(book);
  return r;
}
InvalidReason InvalidReason::no_candidate_fits(std::vector<InvalidReason> tried) {
  InvalidReason r;
  r.kind = Kind::NoCandidateFits;
  r.tried = std::move(tried);
  return r;
}

JumpResult JumpResult::exact(VerseRange range, bool clamped) {
  JumpResult r;
  r.kind = Kind::Exact;
  r.range = range;
  r.clamped = clamped;
  return r;
}
JumpResult JumpResult::ambiguous(std::vector<BookCandidate> candidates) {
  JumpResult r;
  r.kind = Kind::Ambiguous;
  r.candidates = std::move(candidates);
  return r;
}
JumpResult JumpResult::invalid(InvalidReason reason) {
  JumpResult r;
  r.kind = Kind::Invalid;
  r.reason = std::move(reason);
  return r;
}

namespace parse {
namespace {

using K = Token::Kind;

// The bounds check lives here, so callers may probe past the last token and simply get false.
bool is(std::span<const Token> t, std::size_t i, K kind) { return i < t.size() && t[i].kind == kind; }

std::size_t skip_spaces(std::span<const Token> t, std::size_t i) {
  while (is(t, i, K::Space)) ++i;
  return i;
}

// Words arrive lower-cased from tokenize, so "II John" matches "ii" here. A number above 3 is no
// ordinal, and neither is 0.
std::optional<std::uint32_t> ordinal(const Token& t) {
  if (t.kind == K::Number) {
    if (t.number >= 1 && t.number <= 3) return t.number;
    return std::nullopt;
  }
  if (t.kind != K::Word) return std::nullopt;
  if (t.word == "i" || t.word == "first") return 1;
  if (t.word == "ii" || t.word == "second") return 2;
  if (t.word == "iii" || t.word == "third") return 3;
  return std::nullopt;
}

// One semicolon or unknown character anywhere rules out the whole line, before a book is looked
// up.
bool not_a_reference(std::span<const Token> t) {
  for (const Token& tok : t) {
    if (tok.kind == K::Semicolon || tok.kind == K::Other) return true;
  }
  return false;
}

// Steps after the book key: start part, end part, leftovers, then each candidate book.
std::optional<JumpResult> outcome(std::span<const Token> t, std::size_t pos, const std::vector<const CanonBook*>& books) {
  std::optional<Part> start, end;
  start = read_part(t, pos);
  if (start) {
    // pos moves past the dash only when a part follows it. In "3-" it stays before the dash, which
    // then counts as a leftover below and makes the line no reference.
    std::size_t at = skip_spaces(t, pos);
    if (is(t, at, K::Dash)) {
      ++at;
      if ((end = read_part(t, at))) pos = at;
    }
  }
  // Trailing spaces are allowed, but any other unread token means the line is not a reference, as
  // with a word after "3:16".
  if (skip_spaces(t, pos) < t.size()) return std::nullopt;

  std::vector<std::pair<const CanonBook*, Fitted>> fits;
  std::vector<InvalidReason> failures;
  for (const CanonBook* b : books) {
    auto r = range_for_book(*b, start, end);
    if (auto* f = std::get_if<Fitted>(&r)) {
      fits.emplace_back(b, *f);
    } else {
      failures.push_back(std::get<InvalidReason>(std::move(r)));
    }
  }
  // A single fitting book settles an ambiguous key: the reasons collected from the other
  // candidates are dropped.
  if (fits.size() == 1) return JumpResult::exact(fits[0].second.range, fits[0].second.clamped);
  if (fits.size() > 1) {
    std::vector<BookCandidate> candidates;
    for (const auto& [b, f] : fits) {
      candidates.push_back({b->number, std::string(b->name), std::string(b->ref_name), std::string(b->abbrev), f.range});
    }
    return JumpResult::ambiguous(std::move(candidates));
  }
  // Nothing fitted, so failures holds one entry per book in the same order. Index 0 exists because
  // both callers pass at least one book.
  if (books.size() == 1) return JumpResult::invalid(std::move(failures[0]));
  return JumpResult::invalid(InvalidReason::no_candidate_fits(std::move(failures)));
}

}  // namespace

std::vector<Token> tokenize(std::string_view text) {
  std::vector<Token> out;
  std::size_t pos = 0;
  while (pos < text.size()) {
    const char32_t c = unicode::next_scalar(text, pos);
    if (c >= '0' && c <= '9') {
      std::uint64_t n = c - '0';
      while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
        // Capping at every digit keeps n at or below 4294967295, so the next n * 10 + 9 cannot
        // overflow 64 bits. "99999999999" becomes 4294967295, which later fails as a chapter or is
        // clamped as a verse.
        n = std::min<std::uint64_t>(n * 10 + static_cast<std::uint64_t>(text[pos] - '0'),
                                    std::numeric_limits<std::uint32_t>::max());
        ++pos;
      }
      Token t = Token::make(K::Number);
      t.number = static_cast<std::uint32_t>(n);
      out.push_back(std::move(t));
    } else if (unicode::is_alphabetic(c)) {
      Token t = Token::make(K::Word);
      unicode::append_lower(t.word, c);
      while (pos < text.size()) {
        // Decodes ahead into next and commits to pos only for a letter, so the character that ends
        // the word is left for the outer loop. "john3" thus gives a Word and then a Number.
        std::size_t next = pos;
        const char32_t d = unicode::next_scalar(text, next);
        if (!unicode::is_alphabetic(d)) break;
        unicode::append_lower(t.word, d);
        pos = next;
      }
      out.push_back(std::move(t));
    } else if (c == ':' || c == '.') {
      out.push_back(Token::make(K::Separator));
    } else if (c == ',') {
      out.push_back(Token::make(K::Comma));
    } else if (c == '-' || (c >= 0x2010 && c <= 0x2014)) {
      // The hyphen and U+2010 to U+2014 are all one kind, so a pasted en dash reads like a typed
      // hyphen.
      out.push_back(Token::make(K::Dash));
    } else if (c == ';') {
      out.push_back(Token::make(K::Semicolon));
    } else if (unicode::is_white_space(c)) {
      // Leading white space is dropped and a run becomes one Space, which lets read_book_key look
      // just one token past a space. A single trailing Space can remain.
      if (!out.empty() && out.back().kind != K::Space) out.push_back(Token::make(K::Space));
    } else {
      Token t = Token::make(K::Other);
      t.ch = c;
      out.push_back(std::move(t));
    }
  }
  return out;
}

std::optional<std::string> read_book_key(std::span<const Token> t, std::size_t& pos) {
  pos = skip_spaces(t, pos);
  if (pos >= t.size()) return std::nullopt;
  std::string key;
  // An ordinal counts only when a word follows it: "1 John", "first john" and "I John" all start
  // the key with "1". Otherwise pos stays put, so a lone number fails the Word check below.
  if (auto n = ordinal(t[pos])) {
    const std::size_t next = skip_spaces(t, pos + 1);
    if (is(t, next, K::Word)) {
      key = std::to_string(*n);
      pos = next;
    }
  }
  if (!is(t, pos, K::Word)) return std::nullopt;
  key += t[pos].word;
  ++pos;
  // Words are joined without their spaces, so "Song of Solomon" becomes "songofsolomon". A space
  // before anything but a word ends the key and is left unread.
  for (;;) {
    if (is(t, pos, K::Word)) {
      key += t[pos++].word;
    } else if (is(t, pos, K::Space) && is(t, pos + 1, K::Word)) {
      key += t[pos + 1].word;
      pos += 2;
    } else {
      break;
    }
  }
  const std::size_t sep = skip_spaces(t, pos);
  // Swallows the mark after an abbreviation, as in "Gen. 1" or "Gen.1". When neither a space nor a
  // number follows, it is left for the caller to find as a leftover.
  if (is(t, sep, K::Separator) && (is(t, sep + 1, K::Space) || is(t, sep + 1, K::Number))) pos = sep + 1;
  return key;
}

std::optional<Part> read_part(std::span<const Token> t, std::size_t& pos) {
  std::size_t i = skip_spaces(t, pos);
  if (!is(t, i, K::Number)) return std::nullopt;
  Part part{t[i].number, std::nullopt};
  ++i;
  std::size_t j = skip_spaces(t, i);
  // A second number needs something between it and the first: a space alone is enough ("3 16"), as
  // is a separator or comma.
  bool shaped = j > i;
  if (is(t, j, K::Separator) || is(t, j, K::Comma)) {
    ++j;
    shaped = true;
  }
  j = skip_spaces(t, j);
  if (shaped && is(t, j, K::Number)) {
    part.second = t[j].number;
    i = j + 1;
  }
  // Without a verse number, i still points just past the first number. In "3:" the colon therefore
  // stays unread, and outcome rejects the line.
  pos = i;
  return part;
}

std::variant<Fitted, InvalidReason> range_for_book(const CanonBook& book, const std::optional<Part>& start,
                                                   const std::optional<Part>& end) {
  const std::string name(book.ref_name);
  const std::uint16_t n = book.chapter_count();
  bool clamped = false;
  // c must lie in 1..n, since it indexes the verse table. Callers either pass 1 or check valid()
  // first.
  auto count_of = [&](std::uint32_t c) { return book.verses[c - 1]; };
  // Verse v of a valid chapter c; 0 is refused, a number past the end becomes the last verse.
  auto fit = [&](std::uint32_t c, std::uint32_t v) -> std::optional<VerseId> {
    if (v == 0) return std::nullopt;
    if (v > count_of(c)) {
      v = count_of(c);
      clamped = true;
    }
    return make_verse_id(book.number, c, v);
  };
  auto valid = [&](std::uint32_t c) { return c >= 1 && c <= n; };
  auto no_chapter = [&](std::uint32_t c) { return InvalidReason::no_such_chapter(name, c, n); };
  // The cast loses nothing: the chapter passed is 1 or one that valid() has accepted, so it is at
  // most n.
  auto zero_verse = [&](std::uint32_t c) {
    return InvalidReason::verse_numbers_start_at_one(name, static_cast<std::uint16_t>(c));
  };
  // Call this after both ends have gone through fit, because it copies clamped as it stands. Both
  // ends are already verses of this book, so wrong order is the one failure left. In a chapter of
  // 36 verses, "3:99-98" clamps to 36 at both ends and gives that one verse, not a backwards
  // range.
  auto build = [&](VerseId a, VerseId b) -> std::variant<Fitted, InvalidReason> {
    auto r = VerseRange::create(a, b);
    if (!r) return InvalidReason::range_runs_backwards(name);
    return Fitted{*r, clamped};
  };
  auto whole = [&](std::uint32_t c) {
    return build(make_verse_id(book.number, c, 1), make_verse_id(book.number, c, count_of(c)));
  };

  // A book name alone means its first chapter. An end without a start does not occur, as outcome
  // looks for a dash only after a start part.
  if (!start) return whole(1);
  const std::uint32_t c = start->first;

  // In a one-chapter book lone numbers are verses: "jude 5" is verse 5 and "jude 1-3" is verses 1
  // to 3. A lone 1 is the exception and gives the whole chapter. With a verse typed on either
  // side, as in "jude 1:5", the general rules below apply.
  if (n == 1 && !start->second && (!end || !end->second)) {
    if (!end) {
      if (c == 1) return whole(1);
      auto v = fit(1, c);
      if (!v) return zero_verse(1);
      return build(*v, *v);
    }
    auto a = fit(1, c);
    if (!a) return zero_verse(1);
    auto b = fit(1, end->first);
    if (!b) return zero_verse(1);
    return build(*a, *b);
  }

  if (!valid(c)) return no_chapter(c);
  if (!start->second) {
    if (!end) return whole(c);
    const std::uint32_t d = end->first;
    if (!valid(d)) return no_chapter(d);
    // "3-4" runs from 3:1 to the last verse of chapter 4, while "3-4:5" below stops at 4:5.
    if (!end->second) return build(make_verse_id(book.number, c, 1), make_verse_id(book.number, d, count_of(d)));
    auto w = fit(d, *end->second);
    if (!w) return zero_verse(d);
    return build(make_verse_id(book.number, c, 1), *w);
  }
  auto v = fit(c, *start->second);
  if (!v) return zero_verse(c);
  if (!end) return build(*v, *v);
  // After a start with a verse, a lone end number is a verse of the same chapter: "3:16-18" ends
  // at 3:18. "3:16-4" therefore asks for verses 16 to 4 and is refused as backwards.
  if (!end->second) {
    auto w = fit(c, end->first);
    if (!w) return zero_verse(c);
    return build(*v, *w);
  }
  const std::uint32_t d = end->first;
  if (!valid(d)) return no_chapter(d);
  auto w = fit(d, *end->second);
  if (!w) return zero_verse(d);
  return build(*v, *w);
}

std::optional<JumpResult> parse_jump_tokens(std::span<const Token> t) {
  if (not_a_reference(t)) return std::nullopt;
  std::size_t pos = 0;
  auto key = read_book_key(t, pos);
  if (!key) return std::nullopt;
  std::vector<const CanonBook*> books;
  // A key may resolve to several numbers, and those the canon has no book for are skipped. If none
  // is left, the line is not a reference, which leaves room for a suggestion.
  for (std::uint8_t number : abbrev::resolve(*key)) {
    if (const CanonBook* b = canon::book(number)) books.push_back(b);
  }
  if (books.empty()) return std::nullopt;
  return outcome(t, pos, books);
}

std::optional<JumpResult> parse_jump(std::string_view text) { return parse_jump_tokens(tokenize(text)); }

std::optional<VerseRange> suggest_jump(std::string_view text) {
  const auto t = tokenize(text);
  // Even an Invalid outcome stops here, so a known book with an impossible chapter gets its reason
  // and no suggestion.
  if (parse_jump_tokens(t)) return std::nullopt;
  if (not_a_reference(t)) return std::nullopt;
  std::size_t pos = 0;
  auto key = read_book_key(t, pos);
  if (!key) return std::nullopt;
  auto number = abbrev::nearest(*key);
  if (!number) return std::nullopt;
  const CanonBook* b = canon::book(*number);
  if (b == nullptr) return std::nullopt;
  auto r = outcome(t, pos, {b});
  // Only an exact place is worth suggesting: a near-miss name with a chapter the book lacks gives
  // none. The clamped flag is not passed on.
  if (!r || r->kind != JumpResult::Kind::Exact) return std::nullopt;
  return r->range;
}

}  // namespace parse
}  // namespace ostrane::refs
