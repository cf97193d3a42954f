/*
 * Serves verse search and topic browsing, handing decoded arguments to the core and writing its
 * records as JSON. Limits, offsets and ids go on as they were read, and an error from the core
 * becomes the rejection.
 */
#include "commands/areas.hpp"
#include "json/read.hpp"
#include "model/args.hpp"
#include "model/content_records.hpp"
#include "model/quick_search_result.hpp"

namespace ostrane::commands::search {

Reply quickSearch(Call& c) {
  OSTRANE_STATE(c);
  OSTRANE_ARG(q, c, "q", json::read_string);
  return answer(core->quick_search(q), write_record);
}

// Reading stops at the first bad argument, so with both "sort" and "limit" wrong the refusal names
// "sort".
Reply searchVerses(Call& c) {
  OSTRANE_STATE(c);
  OSTRANE_ARG(q, c, "q", json::read_string);
  OSTRANE_ARG(sort, c, "sort", model::read_search_order);
  OSTRANE_ARG(offset, c, "offset", json::read_u32);
  OSTRANE_ARG(limit, c, "limit", json::read_u32);
  // The one optional argument: absent or null gives an empty book and the search goes on, but a
  // present value that read_u8 refuses still rejects. "wholeWords" has no default and must be sent
  // even when false.
  OSTRANE_OPT_ARG(book, c, "book", json::read_u8);
  OSTRANE_ARG(whole_words, c, "wholeWords", json::read_bool);
  return answer(core->search_verses(q, sort, offset, limit, book, whole_words), write_record);
}

Reply listTopicLetters(Call& c) {
  OSTRANE_STATE(c);
  return answer(core->list_topic_letters(), write_record);
}

Reply listTopicRoots(Call& c) {
  OSTRANE_STATE(c);
  OSTRANE_ARG(letter, c, "letter", json::read_string);
  return answer(core->list_topic_roots(letter), write_record);
}

Reply listTopicSections(Call& c) {
  OSTRANE_STATE(c);
  OSTRANE_ARG(topic_id, c, "topicId", json::read_i64);
  return answer(core->list_topic_sections(topic_id), write_record);
}

Reply getTopic(Call& c) {
  OSTRANE_STATE(c);
  OSTRANE_ARG(topic_id, c, "topicId", json::read_i64);
  return answer(core->get_topic(topic_id), write_record);
}

Reply getTopicsForVerse(Call& c) {
  OSTRANE_STATE(c);
  OSTRANE_ARG(verse_id, c, "verseId", json::read_i32);
  return answer(core->get_topics_for_verse(verse_id), write_record);
}

Reply searchTopics(Call& c) {
  OSTRANE_STATE(c);
  OSTRANE_ARG(q, c, "q", json::read_string);
  OSTRANE_ARG(limit, c, "limit", json::read_u32);
  return answer(core->search_topics(q, limit), write_record);
}

}  // namespace ostrane::commands::search
