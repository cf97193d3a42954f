/*
 * Serves the commands that fetch books, chapters, passages and references. Most replies go through
 * answer, but parseReference, formatChapter and requestGoToVerse take core results that are not
 * checked for an error, so once their arguments are read they always reply with success.
 */
#include "commands/areas.hpp"
#include "json/read.hpp"
#include "model/args.hpp"
#include "model/content_records.hpp"
#include "refs/json_forms.hpp"

namespace ostrane::commands::navigation {

Reply getBooks(Call& c) {
  OSTRANE_STATE(c);
  return answer(core->get_books(), write_record);
}

// Arguments are read in order and the first failure returns, so when both are bad the refusal
// names "book".
Reply getChapter(Call& c) {
  OSTRANE_STATE(c);
  OSTRANE_ARG(book, c, "book", json::read_u8);
  OSTRANE_ARG(chapter, c, "chapter", json::read_u16);
  return answer(core->get_chapter(book, chapter), write_record);
}

Reply getFootnotes(Call& c) {
  OSTRANE_STATE(c);
  OSTRANE_ARG(book, c, "book", json::read_u8);
  OSTRANE_ARG(chapter, c, "chapter", json::read_u16);
  return answer(core->get_footnotes(book, chapter), write_record);
}

Reply getCrossRefs(Call& c) {
  OSTRANE_STATE(c);
  OSTRANE_ARG(block_id, c, "blockId", json::read_i64);
  return answer(core->get_cross_refs(block_id), write_record);
}

Reply getOutline(Call& c) {
  OSTRANE_STATE(c);
  OSTRANE_ARG(book, c, "book", json::read_u8);
  return answer(core->get_outline(book), write_record);
}

Reply getPassage(Call& c) {
  OSTRANE_STATE(c);
  OSTRANE_ARG(range, c, "range", model::read_verse_range_args);
  // The facade checks the range before the part, with or without content.
  return answer(core->get_passage(range.start_verse_id, range.end_verse_id), write_record);
}

// Text that is no reference is not an error: the reply is a successful null, which the page must
// tell apart from a rejection.
Reply parseReference(Call& c) {
  OSTRANE_STATE(c);
  OSTRANE_ARG(input, c, "input", json::read_string);
  const auto jump = core->parse_reference(input);
  std::string out;
  if (jump) refs::write_json(out, *jump); else out = "null";
  return reply_json(std::move(out));
}

// Two outcomes differ here: a core error rejects, while an empty optional is a successful null.
Reply formatReference(Call& c) {
  OSTRANE_STATE(c);
  OSTRANE_ARG(range, c, "range", model::read_verse_range_args);
  OSTRANE_ARG(style, c, "style", refs::read_ref_style);
  return answer(core->format_reference(range.start_verse_id, range.end_verse_id, style),
                [](std::string& out, const std::optional<std::string>& v) { write_value(out, v); });
}

// The core's value is written directly, with no error branch.
Reply formatChapter(Call& c) {
  OSTRANE_STATE(c);
  OSTRANE_ARG(book, c, "book", json::read_u8);
  OSTRANE_ARG(chapter, c, "chapter", json::read_u16);
  OSTRANE_ARG(style, c, "style", refs::read_ref_style);
  std::string out;
  write_value(out, core->format_chapter(book, chapter, style));
  return reply_json(std::move(out));
}

// The null reply says only that the request was passed to the core, not that a view has moved.
Reply requestGoToVerse(Call& c) {
  OSTRANE_STATE(c);
  OSTRANE_ARG(verse_id, c, "verseId", json::read_i32);
  core->request_go_to_verse(verse_id);
  return reply_null();
}

Reply getContentMeta(Call& c) {
  OSTRANE_STATE(c);
  return answer(core->get_content_meta(), write_record);
}

Reply getCredits(Call& c) {
  OSTRANE_STATE(c);
  return answer(core->get_credits(), write_record);
}

}  // namespace ostrane::commands::navigation
