#pragma once
// The topical index: letter buckets, root lists, topics with entries, sections, verse lookup.
#include <cstdint>
#include <string_view>
#include <vector>

#include "db/sqlite.hpp"
#include "model/content_records.hpp"
#include "ostrane/result.hpp"

namespace ostrane::content::topics {

// Root topics per initial bucket ("#" first, then A to Z), empty buckets left out.
Result<std::vector<model::TopicLetter>> list_topic_letters(db::Connection& conn);
// Root topics of one bucket; the letter is upper-cased (ASCII) before comparing.
Result<std::vector<model::TopicHit>> list_topic_roots(db::Connection& conn, std::string_view letter);
// Error::NotFound "topic <id>" when no such topic.
Result<model::Topic> get_topic(db::Connection& conn, std::int64_t topic_id);
Result<std::vector<model::TopicSection>> list_topic_sections(db::Connection& conn, std::int64_t topic_id);
Result<std::vector<model::TopicHit>> get_topics_for_verse(db::Connection& conn, VerseId verse);
Result<std::vector<model::TopicEntry>> entries_of(db::Connection& conn, std::int64_t topic_id);

}  // namespace ostrane::content::topics
