/*
 * Builds one Markdown document from the live highlights, notes and bookmarks, for the whole canon
 * or for the book being read. The export reads the three tables one after another and files
 * ready-made text under each verse id in a sorted map. It then walks the map, writing a heading,
 * the quoted verse, a list of highlights and bookmarks, and the notes. User text passes through
 * the helpers first, so that a label stays on one line and a note's lines do not turn into
 * headings or lists. The file is written last, from the finished string.
 */
#include "sync/markdown.hpp"

#include "refs/format.hpp"
#include "sync/file_io.hpp"
#include "text/utf8.hpp"
#include "user/anchors.hpp"
#include "user/bookmarks.hpp"
#include "user/position.hpp"
#include "user/rows.hpp"
#include "user/store.hpp"

namespace ostrane::sync::markdown {

namespace {

// These are the code points with Unicode's White_Space property. The no-break space U+00A0 is
// among them, the zero-width space U+200B is not.
bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

// Works on whole characters, as white space can take up to three bytes in UTF-8. The end moves
// only past characters that are not white, so inner spaces stay: for " a b " the start is 1, the
// end goes to 2 and then 4, and "a b" is left.
std::string_view trim(std::string_view s) {
  std::size_t start = 0;
  while (start < s.size()) {
    std::size_t next = start;
    auto c = text::decode_next(s, next);
    if (!c || !is_white_space(*c)) break;
    start = next;
  }
  std::size_t end = start;
  for (std::size_t pos = start; pos < s.size();) {
    auto c = text::decode_next(s, pos);
    if (!c) {
      end = pos;
      break;
    }
    if (!is_white_space(*c)) end = pos;
  }
  return s.substr(start, end - start);
}

}  // namespace

// A zero part means the id is less exact: no verse is a chapter, no chapter either is a book. A
// verse without a chapter has no meaning and gives none.
std::optional<std::string> heading(VerseId id) {
  const std::int64_t book = book_part(id), chapter = chapter_part(id), verse = verse_part(id);
  if (verse != 0 && chapter != 0) {
    auto range = refs::VerseRange::create(id, id);
    if (!range) return std::nullopt;
    return refs::format::format(*range, RefStyle::Full);
  }
  if (verse != 0) return std::nullopt;
  const CanonBook* b = canon::book(book);
  if (b == nullptr) return std::nullopt;
  if (chapter == 0) return std::string(b->name);
  if (chapter < 0 || chapter > b->chapter_count()) return std::nullopt;
  const auto last = canon::verse_count(book, chapter);
  if (!last) return std::nullopt;
  // A chapter is formatted as the range from its first verse to its last, so the formatter alone
  // decides how a full chapter is written.
  return refs::format::format(refs::VerseRange{make_verse_id(book, chapter, 1), make_verse_id(book, chapter, *last)},
                              RefStyle::Full);
}

std::string one_line(std::string_view text) {
  std::string out;
  std::size_t start = 0;
  // Running to the size itself makes the end of the text close the last piece. "a\r\n b" yields
  // "a", an empty piece between the two breaks, and " b", so the result is "a b".
  for (std::size_t i = 0; i <= text.size(); ++i) {
    if (i < text.size() && text[i] != '\r' && text[i] != '\n') continue;
    std::string_view piece = trim(text.substr(start, i - start));
    if (!piece.empty()) {
      if (!out.empty()) out += ' ';
      out += piece;
    }
    start = i + 1;
  }
  return out;
}

std::string escape_block_start(std::string_view line) {
  std::size_t i = 0;
  int columns = 0;
  while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) {
    // A tab counts as four columns wherever it stands, so a single one already reaches the limit
    // below.
    columns += line[i] == '\t' ? 4 : 1;
    ++i;
  }
  const std::string_view indent = line.substr(0, i), rest = line.substr(i);
  // Markdown does not read a marker indented by four or more columns as a heading, quote or new
  // list, so such a line needs no backslash.
  if (rest.empty() || columns >= 4) return std::string(line);
  // Only the first character is looked at, so "- milk" becomes "\- milk", and "*word*" also gets a
  // backslash, which Markdown does not show.
  if (std::string_view("#*+-<=>[_`|~").find(rest[0]) != std::string_view::npos)
    return std::string(indent) + "\\" + std::string(rest);
  // Markdown does not let a backslash escape a digit, so it goes before the delimiter: "12. x"
  // becomes "12\. x". "3 loaves" has no delimiter and stays as it is.
  if (rest[0] >= '0' && rest[0] <= '9') {
    std::size_t d = 0;
    while (d < rest.size() && rest[d] >= '0' && rest[d] <= '9') ++d;
    // An ordered list marker has at most nine digits.
    if (d < rest.size() && (rest[d] == '.' || rest[d] == ')') && d <= 9)
      return std::string(indent) + std::string(rest.substr(0, d)) + "\\" + std::string(rest.substr(d));
  }
  return std::string(line);
}

std::string note_markdown(std::string_view text) {
  std::string out;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= text.size(); ++i) {
    if (i < text.size() && text[i] != '\n') continue;
    // start is 0 only for the first line, so the line feed goes between lines and not before the
    // first, even when that line is empty.
    if (start) out += '\n';
    out += escape_block_start(text.substr(start, i - start));
    start = i + 1;
  }
  // Only line feeds are cut, so the first line keeps its indent. A note of nothing but line feeds
  // gives an empty string.
  const std::size_t first = out.find_first_not_of('\n');
  if (first == std::string::npos) return {};
  const std::size_t last = out.find_last_not_of('\n');
  return out.substr(first, last - first + 1);
}

}  // namespace ostrane::sync::markdown

namespace ostrane::user {

namespace {

// The table and order strings go into the SQL as they stand, so they must be literals and never
// user text. All rows are collected inside with_conn, so no statement outlives its hold on the
// connection.
template <class Row>
Result<std::vector<Row>> read_live(Store& store, const char* table, const char* order) {
  return store.with_conn([&](db::Connection& conn) -> Result<std::vector<Row>> {
    db::Statement st = TRY(conn.prepare(std::string("SELECT ") + Row::COLUMNS + " FROM " + table +
                                        " WHERE deleted_at IS NULL ORDER BY " + order));
    std::vector<Row> out;
    while (TRY(st.step())) out.push_back(TRY(Row::from_row(st)));
    return out;
  });
}

}  // namespace

Result<model::ExportResult> Store::export_markdown(const std::filesystem::path& path, bool current_book,
                                                   const VerseText& verses) {
  using namespace sync::markdown;
  // Stays unset for a full export, and wanted then accepts every id.
  std::optional<std::int64_t> book;
  if (current_book) {
    auto pos = get_position(position::READER);
    if (!pos) return Error::not_found(std::string(kNoPlace));
    book = book_part(pos->verse_id);
  }
  const auto wanted = [&](VerseId id) { return !book || book_part(id) == *book; };

  Entries entries;
  std::uint32_t highlights = 0, notes = 0, bookmarks = 0;
  // Each read holds the lock alone; verse texts are read only after it is released.
  for (const HighlightRow& h : TRY(read_live<HighlightRow>(*this, "highlights", "verse_id, start_offset, id"))) {
    if (!wanted(h.verse_id)) continue;
    std::string line = "Highlight: " + h.color;
    // A highlight without both offsets names just its colour. So does one whose verse has no text
    // here or whose offsets select no words.
    if (h.start_offset && h.end_offset) {
      const std::string text = verses.verse_text(h.verse_id).value_or("");
      auto words = refs::slice_usv(text, *h.start_offset, *h.end_offset);
      if (words && !words->empty()) line += ", on “" + std::string(*words) + "”";
    }
    if (h.stale) line += " (flagged: the text it was made on has changed, so it may not mark the words it once did)";
    // The map creates the entry on first use and keeps ids sorted, so the sections come out in id
    // order whichever table mentioned a verse first.
    entries[h.verse_id].highlights.push_back(std::move(line));
    ++highlights;
  }
  for (const NoteRow& n : TRY(read_live<NoteRow>(*this, "notes", "verse_id, created_at, id"))) {
    if (!wanted(n.verse_id)) continue;
    const model::NoteBody body = n.body();
    std::string block;
    if (const auto* t = std::get_if<model::NoteBody::Text>(&body.variant)) {
      block = "**Note**\n\n" + note_markdown(t->text);
    } else {
      // A handwritten note still gets its block and is counted, so the reader learns that it
      // exists.
      block = "**Note** — handwritten, which this file cannot carry; Ostrane's annotations (.json) export does.";
    }
    if (n.stale) block += "\n\n*Flagged: the text this note was written on has changed since.*";
    entries[n.verse_id].notes.push_back(std::move(block));
    ++notes;
  }
  for (const BookmarkRow& b : TRY(read_live<BookmarkRow>(*this, "bookmarks", "verse_id, id"))) {
    if (!wanted(b.verse_id)) continue;
    // A line break in a label would end its list item, so the label is folded to one line first. A
    // label of white space alone counts as empty.
    const std::string label = one_line(b.label);
    entries[b.verse_id].bookmarks.push_back(label.empty() ? std::string("Bookmarked") : "Bookmarked: " + label);
    ++bookmarks;
  }

  std::string out = "# Ostrane Bible — highlights, notes and bookmarks\n\n";
  if (book) {
    if (const CanonBook* b = canon::book(*book)) out += std::string(b->name) + ", ";
  }
  out += std::to_string(highlights) + " highlights, " + std::to_string(notes) + " notes and " +
         std::to_string(bookmarks) + " bookmarks, exported from " + one_line(device_name_) +
         ". Scripture is quoted exactly as the app holds it (content " + content_version_ + ").\n";
  for (const auto& [id, entry] : entries) {
    const auto title = heading(id);
    if (!title) continue;
    out += "\n## " + *title + "\n";
    // Only a verse id has text to quote; chapter and book sections go straight to their lists and
    // notes.
    if (verse_part(id) != 0 && chapter_part(id) != 0) {
      const auto text = verses.verse_text(id);
      if (!text) {
        out += "\n*The text of this verse is not in this edition.*\n";
      } else if (text->empty()) {
        out += "\n*This edition leaves this verse's place empty.*\n";
      } else {
        out += '\n';
        std::size_t start = 0;
        for (std::size_t i = 0; i <= text->size(); ++i) {
          if (i < text->size() && (*text)[i] != '\n') continue;
          // Every line gets the mark, empty ones too, as a bare blank line would split the
          // quotation in two. "a\nb" becomes "> a" and "> b".
          out += "> ";
          out.append(*text, start, i - start);
          out += '\n';
          start = i + 1;
        }
      }
    }
    if (!entry.highlights.empty() || !entry.bookmarks.empty()) {
      out += '\n';
      for (const auto& l : entry.highlights) out += "- " + l + "\n";
      for (const auto& l : entry.bookmarks) out += "- " + l + "\n";
    }
    for (const auto& blk : entry.notes) out += "\n" + blk + "\n";
  }
  // Nothing touches the path until the whole text is ready, so an error while reading the tables
  // leaves an existing file alone. The size reported afterwards is in bytes, not characters.
  TRY(sync::file_io::write_file(path, out, sync::file_io::Target::Chosen));
  return model::ExportResult{sync::file_io::display(path), highlights, notes, bookmarks, out.size()};
}

}  // namespace ostrane::user
