// Parses arbitrary bytes; whatever parses must write out and parse back to the same value, in
// both writer styles, and writing again must give the same text.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "json/json.hpp"
#include "json/read.hpp"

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
  return 0;
}
