#include "commands/areas.hpp"
#include "json/read.hpp"
#include "model/args.hpp"
#include "refs/json_forms.hpp"

namespace ostrane::commands::navigation {

using facade::Part;

Reply getBooks(Call& c) {
  OSTRANE_STATE(c);
  return not_in_build(*core, c.name(), Part::Content);
}

Reply getChapter(Call& c) {
  OSTRANE_STATE(c);
  OSTRANE_ARG(book, c, "book", json::read_u8);
  OSTRANE_ARG(chapter, c, "chapter", json::read_u16);
  (void)book, (void)chapter;
  return not_in_build(*core, c.name(), Part::Content);
}

Reply getFootnotes(Call& c) {
  OSTRANE_STATE(c);
  OSTRANE_ARG(book, c, "book", json::read_u8);
  OSTRANE_ARG(chapter, c, "chapter", json::read_u16);
  (void)book, (void)chapter;
  return not_in_build(*core, c.name(), Part::Content);
}

Reply getCrossRefs(Call& c) {
  OSTRANE_STATE(c);
  OSTRANE_ARG(block_id, c, "blockId", json::read_i64);
  (void)block_id;
  return not_in_build(*core, c.name(), Part::Content);
}

Reply getOutline(Call& c) {
  OSTRANE_STATE(c);
  OSTRANE_ARG(book, c, "book", json::read_u8);
  (void)book;
  return not_in_build(*core, c.name(), Part::Content);
}

Reply getPassage(Call& c) {
  OSTRANE_STATE(c);
  OSTRANE_ARG(range, c, "range", model::read_verse_range_args);
  // The range is checked before the part, with or without content.
  auto checked = VerseRange::create(range.start_verse_id, range.end_verse_id);
  if (!checked) return reply_error(std::move(checked).error());
  return not_in_build(*core, c.name(), Part::Content);
}

Reply parseReference(Call& c) {
  OSTRANE_STATE(c);
  OSTRANE_ARG(input, c, "input", json::read_string);
  const auto jump = core->parse_reference(input);
  std::string out;
  if (jump) refs::write_json(out, *jump); else out = "null";
  return reply_json(std::move(out));
}

Reply formatReference(Call& c) {
  OSTRANE_STATE(c);
  OSTRANE_ARG(range, c, "range", model::read_verse_range_args);
  OSTRANE_ARG(style, c, "style", refs::read_ref_style);
  return answer(core->format_reference(range.start_verse_id, range.end_verse_id, style),
                [](std::string& out, const std::optional<std::string>& v) { write_value(out, v); });
}

Reply formatChapter(Call& c) {
  OSTRANE_STATE(c);
  OSTRANE_ARG(book, c, "book", json::read_u8);
  OSTRANE_ARG(chapter, c, "chapter", json::read_u16);
  OSTRANE_ARG(style, c, "style", refs::read_ref_style);
  std::string out;
  write_value(out, core->format_chapter(book, chapter, style));
  return reply_json(std::move(out));
}

Reply requestGoToVerse(Call& c) {
  OSTRANE_STATE(c);
  OSTRANE_ARG(verse_id, c, "verseId", json::read_i32);
  core->request_go_to_verse(verse_id);
  return reply_null();
}

Reply getContentMeta(Call& c) {
  OSTRANE_STATE(c);
  return not_in_build(*core, c.name(), Part::Content);
}

Reply getCredits(Call& c) {
  OSTRANE_STATE(c);
  return not_in_build(*core, c.name(), Part::Content);
}

}  // namespace ostrane::commands::navigation
