#include "commands/areas.hpp"
#include "json/read.hpp"
#include "model/args.hpp"

namespace ostrane::commands::search {

using facade::Part;

Reply quickSearch(Call& c) {
  OSTRANE_STATE(c);
  OSTRANE_ARG(q, c, "q", json::read_string);
  (void)q;
  return not_in_build(*core, c.name(), Part::Both);
}

Reply searchVerses(Call& c) {
  OSTRANE_STATE(c);
  OSTRANE_ARG(q, c, "q", json::read_string);
  OSTRANE_ARG(sort, c, "sort", model::read_search_order);
  OSTRANE_ARG(offset, c, "offset", json::read_u32);
  OSTRANE_ARG(limit, c, "limit", json::read_u32);
  OSTRANE_OPT_ARG(book, c, "book", json::read_u8);
  OSTRANE_ARG(whole_words, c, "wholeWords", json::read_bool);
  (void)q, (void)sort, (void)offset, (void)limit, (void)book, (void)whole_words;
  return not_in_build(*core, c.name(), Part::Content);
}

Reply listTopicLetters(Call& c) {
  OSTRANE_STATE(c);
  return not_in_build(*core, c.name(), Part::Content);
}

Reply listTopicRoots(Call& c) {
  OSTRANE_STATE(c);
  OSTRANE_ARG(letter, c, "letter", json::read_string);
  (void)letter;
  return not_in_build(*core, c.name(), Part::Content);
}

Reply listTopicSections(Call& c) {
  OSTRANE_STATE(c);
  OSTRANE_ARG(topic_id, c, "topicId", json::read_i64);
  (void)topic_id;
  return not_in_build(*core, c.name(), Part::Content);
}

Reply getTopic(Call& c) {
  OSTRANE_STATE(c);
  OSTRANE_ARG(topic_id, c, "topicId", json::read_i64);
  (void)topic_id;
  return not_in_build(*core, c.name(), Part::Content);
}

Reply getTopicsForVerse(Call& c) {
  OSTRANE_STATE(c);
  OSTRANE_ARG(verse_id, c, "verseId", json::read_i32);
  (void)verse_id;
  return not_in_build(*core, c.name(), Part::Content);
}

Reply searchTopics(Call& c) {
  OSTRANE_STATE(c);
  OSTRANE_ARG(q, c, "q", json::read_string);
  OSTRANE_ARG(limit, c, "limit", json::read_u32);
  (void)q, (void)limit;
  return not_in_build(*core, c.name(), Part::Content);
}

}  // namespace ostrane::commands::search
