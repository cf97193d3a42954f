// Parses arbitrary bytes; whatever parses must write out and parse back to the same value, in
// both writer styles, and writing again must give the same text. The record readers run on
// every parsed value.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "json/json.hpp"
#include "json/read.hpp"
#include "model/args.hpp"
#include "model/note_target.hpp"

using namespace ostrane;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto v = json::parse(text);
  if (!v) {
    if (v.error().detail().empty()) std::abort();
    return 0;
  }
  for (auto style : {json::Writer::Style::Compact, json::Writer::Style::Pretty}) {
    const std::string written = json::to_string(*v, style);
    auto again = json::parse(written);
    if (!again || !(*again == *v)) std::abort();
    if (json::to_string(*again, style) != written) std::abort();
  }
  const json::Value canonical = json::canonical_object_order(*v);
  if (!(json::canonical_object_order(canonical) == canonical)) std::abort();
  (void)json::describe(*v);
  // The argument readers see the canonical form; the sync readers see the document order.
  const json::Value& document = *v;
  for (const json::Value* arg : {&canonical, &document}) {
    (void)model::read_verse_range_args(*arg);
    (void)model::read_set_highlight_args(*arg);
    (void)model::read_set_bookmark_group_args(*arg);
    (void)model::read_move_bookmark_args(*arg);
    (void)model::read_search_order(*arg);
    if (auto note = model::read_upsert_note_args(*arg)) {
      // A body that reads writes out and reads back equal, from its text and from its value.
      std::string out;
      model::write_json(out, note->body);
      auto text = json::parse(out);
      if (!text) std::abort();
      auto from_text = model::read_note_body(*text);
      auto from_value = model::read_note_body(model::to_json_value(note->body));
      if (!from_text || !(*from_text == note->body) || !from_value || !(*from_value == note->body)) std::abort();
    }
  }
  return 0;
}
