/*
 * Writes one event as a compact JSON object and appends it to the caller's string, with the
 * payload chosen by the alternative the variant holds.
 */
#include "events/event.hpp"
#include "json/json.hpp"

namespace ostrane::events {

void write_json(std::string& out, const OstraneEvent& event) {
  json::Writer w;
  w.begin_object().key("kind").string(kind_name(event));
  // An IndexReady matches none of these branches, so its object closes with the kind alone. An
  // AnnotationsChanged without verses still writes an empty verseIds array.
  if (const auto* e = std::get_if<AnnotationsChanged>(&event)) {
    w.key("value").begin_object().key("verseIds").begin_array();
    for (VerseId id : e->verse_ids) w.integer(id);
    w.end_array().end_object();
  } else if (const auto* e = std::get_if<OpenUrl>(&event)) {
    w.key("value").begin_object().key("url").string(e->url).end_object();
  } else if (const auto* e = std::get_if<GoToVerse>(&event)) {
    w.key("value").begin_object().key("verseId").integer(e->verse_id).end_object();
  }
  w.end_object();
  out += w.str();
}

}  // namespace ostrane::events
