/*
 * Turns stored footnote rows and heading references into model records. A footnote's runs column
 * holds a JSON list: parse_runs parses it, fields_of locates each run's three fields, and the loop
 * checks their types and picks the run variant. A fault in one run fails the whole list, and
 * through get_footnotes the whole chapter's footnotes.
 */
#include "content/footnotes.hpp"

#include <optional>
#include <string>

#include "json/json.hpp"

namespace ostrane::content::footnotes {
namespace {

Error shape(const std::string& what) { return Error::json(what); }

std::string kind_name(const json::Value& v) {
  switch (v.type()) {
    case json::Value::Type::Null: return "null";
    case json::Value::Type::Bool: return "a boolean";
    case json::Value::Type::UInt:
    case json::Value::Type::Int: return "an integer";
    case json::Value::Type::Float: return "a floating point number";
    case json::Value::Type::String: return "a string";
    case json::Value::Type::Array: return "an array";
    case json::Value::Type::Object: return "an object";
  }
  return "a value";
}

// The run's three fields, each absent unless given.
struct RawRun {
  // These point into the parsed document and own nothing, so that document must outlive the
  // RawRun. A field given as JSON null still has a non-null pointer here, which is why parse_runs
  // tests is_null separately.
  const json::Value* t = nullptr;
  const json::Value* i = nullptr;
  const json::Value* ref = nullptr;
};

// Accepts a run as an object, such as {"t":"see","ref":[1001001]}, or as an array of exactly three
// values in the order t, i, ref, such as ["see",null,[1001001]]. Unknown object keys are skipped.
Result<RawRun> fields_of(const json::Value& el, std::size_t index) {
  RawRun raw;
  const std::string at = " in run " + std::to_string(index);
  if (el.is_object()) {
    for (const auto& [key, value] : el.as_object()) {
      const json::Value** slot = nullptr;
      if (key == "t") slot = &raw.t;
      else if (key == "i") slot = &raw.i;
      else if (key == "ref") slot = &raw.ref;
      else continue;
      // A filled slot means the key was met before; testing the pointer catches a repeat even when
      // the first value was null.
      if (*slot != nullptr) return shape("duplicate field `" + key + "`" + at);
      *slot = &value;
    }
  } else if (el.is_array()) {
    const auto& a = el.as_array();
    if (a.size() != 3)
      return shape("invalid length " + std::to_string(a.size()) + ", expected 3 elements" + at);
    raw.t = &a[0];
    raw.i = &a[1];
    raw.ref = &a[2];
  } else {
    return shape("invalid type: " + kind_name(el) + ", expected a run" + at);
  }
  if (raw.t == nullptr) return shape("missing field `t`" + at);
  return raw;
}

// The low 32 bits of an integer value.
VerseId low_bits(const json::Value& v) {
  // Conversion to unsigned wraps instead of failing: 4294967297 becomes 1, and -1 becomes
  // 4294967295 before the last cast.
  const std::uint64_t bits = v.type() == json::Value::Type::UInt ? v.as_u64()
                                                                  : static_cast<std::uint64_t>(v.as_i64());
  return static_cast<VerseId>(static_cast<std::uint32_t>(bits));
}

}  // namespace

Result<std::vector<model::FootnoteRun>> parse_runs(std::string_view runs_text) {
  json::Value doc = TRY(json::parse(runs_text));
  if (!doc.is_array()) return shape("invalid type: " + kind_name(doc) + ", expected a list of runs");
  std::vector<model::FootnoteRun> runs;
  runs.reserve(doc.as_array().size());
  std::size_t index = 0;
  for (const json::Value& el : doc.as_array()) {
    const RawRun raw = TRY(fields_of(el, index));
    const std::string at = " in run " + std::to_string(index);
    if (!raw.t->is_string()) return shape("invalid type: " + kind_name(*raw.t) + ", expected a string" + at);
    bool italic = false;
    if (raw.i != nullptr && !raw.i->is_null()) {
      if (!raw.i->is_integer()) return shape("invalid type: " + kind_name(*raw.i) + ", expected i64" + at);
      // Only an unsigned 1 means italic; 0, 2 or a negative number passes the type check and
      // leaves the flag false.
      italic = raw.i->type() == json::Value::Type::UInt && raw.i->as_u64() == 1;
    }
    std::optional<std::optional<VerseId>> ref;  // outer: a ref run; inner: its target
    if (raw.ref != nullptr && !raw.ref->is_null()) {
      if (!raw.ref->is_array())
        return shape("invalid type: " + kind_name(*raw.ref) + ", expected a sequence" + at);
      // Every element must be an integer, although only the first one becomes the target.
      for (const json::Value& n : raw.ref->as_array())
        if (!n.is_integer()) return shape("invalid type: " + kind_name(n) + ", expected i64" + at);
      const auto& ids = raw.ref->as_array();
      // An empty list still fills the outer optional, making a ref run with no target, while an
      // absent or null ref leaves it empty. The list [1001001,1001005] targets 1001001.
      ref.emplace(ids.empty() ? std::nullopt : std::optional<VerseId>(low_bits(ids.front())));
    }
    const std::string& t = raw.t->as_string();
    // A ref takes precedence over italic, so a run with both is built as a ref run.
    if (ref) runs.push_back(model::FootnoteRun::ref(t, *ref));
    else if (italic) runs.push_back(model::FootnoteRun::italic(t));
    else runs.push_back(model::FootnoteRun::plain(t));
    ++index;
  }
  return runs;
}

Result<std::vector<model::Footnote>> get_footnotes(db::Connection& conn, std::int32_t chapter_id) {
  db::Statement st = TRY(conn.prepare("SELECT id, letter, verse_id, runs FROM footnotes WHERE chapter_id = ?1 ORDER BY ord"));
  TRY(st.bind_int(1, chapter_id));
  std::vector<model::Footnote> out;
  while (TRY(st.step())) {
    model::Footnote f;
    f.id = TRY(st.column_int(0));
    f.letter = TRY(st.column_text(1));
    f.verse_id = static_cast<VerseId>(TRY(st.column_int(2)));
    const std::string runs = TRY(st.column_text(3));
    // Handled without TRY so that the parser's message can be wrapped with the footnote's id,
    // which tells which row is malformed.
    auto parsed = parse_runs(runs);
    if (!parsed)
      return Error::text_shape("footnotes.runs id " + std::to_string(f.id), "not a run list: " + parsed.error().detail());
    f.runs = std::move(parsed).value();
    out.push_back(std::move(f));
  }
  return out;
}

// Rows come back in stored order, and a block without any gives an empty list, not an error.
Result<std::vector<model::HeadingRef>> get_cross_refs(db::Connection& conn, std::int64_t block_id) {
  db::Statement st = TRY(conn.prepare("SELECT label, start_verse_id, end_verse_id FROM heading_refs WHERE block_id = ?1 ORDER BY ord"));
  TRY(st.bind_int(1, block_id));
  std::vector<model::HeadingRef> out;
  while (TRY(st.step())) {
    model::HeadingRef r;
    r.label = TRY(st.column_text(0));
    r.start_verse_id = static_cast<VerseId>(TRY(st.column_int(1)));
    r.end_verse_id = static_cast<VerseId>(TRY(st.column_int(2)));
    out.push_back(std::move(r));
  }
  return out;
}

}  // namespace ostrane::content::footnotes
