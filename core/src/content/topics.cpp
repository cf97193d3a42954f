/*
 * Reads the topical index from its `topics`, `topic_entries` and `topic_targets` tables. Letter
 * buckets lead to root topics, a topic id leads to its entries and direct children, and a verse id
 * leads back to the topics that cite it. Nothing is kept between calls: statements are prepared on
 * the caller's connection and finalised before the call returns.
 */
#include "content/topics.hpp"

#include <string>
#include <utility>

namespace ostrane::content::topics {
namespace {

// Reads by position, so a query passed here must select the integer id first and the text path
// second, with its parameters already bound.
Result<std::vector<model::TopicHit>> hits(db::Statement& st) {
  std::vector<model::TopicHit> out;
  while (TRY(st.step())) {
    model::TopicHit h;
    h.topic_id = TRY(st.column_int(0));
    h.path = TRY(st.column_text(1));
    out.push_back(std::move(h));
  }
  return out;
}

// An unknown id and a leaf topic both give an empty list, so callers check first that the topic
// exists.
Result<std::vector<model::TopicHit>> children_of(db::Connection& conn, std::int64_t topic_id) {
  db::Statement st = TRY(conn.prepare("SELECT id, path FROM topics WHERE parent_id = ?1 ORDER BY path"));
  TRY(st.bind_int(1, topic_id));
  return hits(st);
}

Error no_topic(std::int64_t id) { return Error::not_found("topic " + std::to_string(id)); }

}  // namespace

// `abba` counts under `A`; a path that starts with a digit, or is empty, falls under `#`, which
// sorts before `A` in byte order.
Result<std::vector<model::TopicLetter>> list_topic_letters(db::Connection& conn) {
  db::Statement st = TRY(conn.prepare(
      "SELECT CASE WHEN upper(substr(path, 1, 1)) BETWEEN 'A' AND 'Z' THEN upper(substr(path, 1, 1)) ELSE '#' END AS letter, count(*) AS n FROM topics WHERE parent_id IS NULL GROUP BY letter ORDER BY letter"));
  std::vector<model::TopicLetter> out;
  while (TRY(st.step())) {
    model::TopicLetter l;
    l.letter = TRY(st.column_text(0));
    l.count = static_cast<std::uint32_t>(TRY(st.column_int(1)));
    out.push_back(std::move(l));
  }
  return out;
}

// The CASE must stay the same as in list_topic_letters, or a bucket's count would differ from the
// list it opens.
Result<std::vector<model::TopicHit>> list_topic_roots(db::Connection& conn, std::string_view letter) {
  db::Statement st = TRY(conn.prepare(
      "SELECT id, path FROM topics WHERE parent_id IS NULL AND CASE WHEN upper(substr(path, 1, 1)) BETWEEN 'A' AND 'Z' THEN upper(substr(path, 1, 1)) ELSE '#' END = upper(?1) ORDER BY path"));
  TRY(st.bind_text(1, letter));
  return hits(st);
}

// Entry ids and texts are read first, then one target statement is reused for every row. An
// unknown topic gives an empty list, and an entry without targets is kept.
Result<std::vector<model::TopicEntry>> entries_of(db::Connection& conn, std::int64_t topic_id) {
  std::vector<std::pair<std::int64_t, model::TopicEntry>> rows;
  {
    db::Statement st = TRY(conn.prepare("SELECT id, ref_text FROM topic_entries WHERE topic_id = ?1 ORDER BY ord"));
    TRY(st.bind_int(1, topic_id));
    while (TRY(st.step())) {
      model::TopicEntry e;
      const std::int64_t id = TRY(st.column_int(0));
      e.ref_text = TRY(st.column_text(1));
      rows.emplace_back(id, std::move(e));
    }
  }
  std::vector<model::TopicEntry> out;
  out.reserve(rows.size());
  if (rows.empty()) return out;
  db::Statement targets = TRY(conn.prepare(
      "SELECT label, start_verse_id, end_verse_id FROM topic_targets WHERE entry_id = ?1 ORDER BY ord"));
  for (auto& [id, entry] : rows) {
    // The reset has to come before the bind, since SQLite refuses to bind a statement that was
    // stepped and not reset.
    TRY(targets.reset());
    TRY(targets.bind_int(1, id));
    while (TRY(targets.step())) {
      model::TopicTarget t;
      t.label = TRY(targets.column_text(0));
      t.start_verse_id = static_cast<VerseId>(TRY(targets.column_int(1)));
      t.end_verse_id = static_cast<VerseId>(TRY(targets.column_int(2)));
      entry.targets.push_back(std::move(t));
    }
    out.push_back(std::move(entry));
  }
  return out;
}

Result<model::Topic> get_topic(db::Connection& conn, std::int64_t topic_id) {
  model::Topic t;
  {
    db::Statement st = TRY(conn.prepare("SELECT parent_id, name, path, depth FROM topics WHERE id = ?1"));
    TRY(st.bind_int(1, topic_id));
    if (!TRY(st.step())) return no_topic(topic_id);
    (void)TRY(st.column_opt_int(0));  // read for strictness; the record does not carry it
    t.name = TRY(st.column_text(1));
    t.path = TRY(st.column_text(2));
    t.depth = static_cast<std::uint32_t>(TRY(st.column_int(3)));
  }
  t.id = topic_id;
  t.entries = TRY(entries_of(conn, topic_id));
  t.children = TRY(children_of(conn, topic_id));
  return t;
}

// The topic itself comes first, then its direct children in path order; those without entries are
// dropped.
Result<std::vector<model::TopicSection>> list_topic_sections(db::Connection& conn, std::int64_t topic_id) {
  std::vector<model::TopicHit> candidates;
  {
    db::Statement st = TRY(conn.prepare("SELECT path FROM topics WHERE id = ?1"));
    TRY(st.bind_int(1, topic_id));
    if (!TRY(st.step())) return no_topic(topic_id);
    candidates.push_back(model::TopicHit{topic_id, TRY(st.column_text(0))});
  }
  for (auto& child : TRY(children_of(conn, topic_id))) candidates.push_back(std::move(child));
  std::vector<model::TopicSection> out;
  for (auto& c : candidates) {
    auto entries = TRY(entries_of(conn, c.topic_id));
    if (entries.empty()) continue;
    out.push_back(model::TopicSection{c.topic_id, std::move(c.path), std::move(entries)});
  }
  return out;
}

// Ranges include both ends: a target from 100 to 105 matches verse 105 but not 106. DISTINCT lists
// a topic once even when several of its targets cover the verse.
Result<std::vector<model::TopicHit>> get_topics_for_verse(db::Connection& conn, VerseId verse) {
  db::Statement st = TRY(conn.prepare(
      "SELECT DISTINCT t.id, t.path FROM topic_targets tt JOIN topic_entries e ON e.id = tt.entry_id JOIN topics t ON t.id = e.topic_id WHERE tt.start_verse_id <= ?1 AND tt.end_verse_id >= ?1 ORDER BY t.path"));
  TRY(st.bind_int(1, verse));
  return hits(st);
}

}  // namespace ostrane::content::topics
