// Reference reading over arbitrary bytes: invalid UTF-8, long digit runs, long words.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "refs/format.hpp"
#include "refs/parse.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  using namespace ostrane::refs;
  if (auto r = parse::parse_jump(text)) {
    // An exact outcome is a range of the canon; it must format and read back to itself.
    if (r->kind == JumpResult::Kind::Exact) {
      if (!VerseRange::create(r->range.start, r->range.end).ok()) std::abort();
      const auto again = format::format(r->range, RefStyle::Compact);
      if (!again) std::abort();
      const auto back = parse::parse_jump(*again);
      if (!back || back->kind != JumpResult::Kind::Exact || back->range != r->range) std::abort();
    }
  }
  if (auto s = parse::suggest_jump(text)) {
    if (!VerseRange::create(s->start, s->end).ok()) std::abort();
  }
  return 0;
}
