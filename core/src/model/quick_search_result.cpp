/*
 * Builds one compact JSON object by appending straight to the caller's string: the keys and commas
 * are literals here, and each nested value comes from the write_json overload for its type.
 */
#include "model/quick_search_result.hpp"

#include "refs/json_forms.hpp"

namespace ostrane::model {

void write_json(std::string& out, const QuickSearchResult& v) {
  out += "{\"reference\":";
  write_json(out, v.reference);
  out += ",\"suggestion\":";
  write_json(out, v.suggestion);
  out += ",\"books\":";
  write_json(out, v.books);
  out += ",\"topics\":";
  write_json(out, v.topics);
  out += ",\"verses\":";
  write_json(out, v.verses);
  out += ",\"verseTotal\":";
  out += std::to_string(v.verse_total);
  out += ",\"notes\":";
  write_json(out, v.notes);
  out.push_back('}');
}

}  // namespace ostrane::model
