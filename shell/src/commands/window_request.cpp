/*
 * Reads a window request by one of two routes, named members for an object or positions for an
 * array, which fill the same Raw before the result is built; the first reader error ends the
 * reading through TRY.
 */
#include "commands/window_request.hpp"

#include "json/read.hpp"

namespace ostrane::windows {

namespace {

// "ref" may be left out, but when given it must be text (null included in the refusal).
Result<std::optional<std::string>> read_present_string(const json::Value& v) {
  return std::optional<std::string>(TRY(json::read_string(v)));
}

struct Raw {
  std::string kind;
  std::optional<std::string> ref;
  std::optional<std::string> title;
};

const json::RecordReader<Raw>& raw_reader() {
  static const auto reader = json::RecordReader<Raw>("WindowRequest")
                                 .field("kind", &Raw::kind, json::read_string)
                                 .optional("ref", &Raw::ref, read_present_string)
                                 .optional("title", &Raw::title, json::read_optional_string);
  return reader;
}

constexpr const char* ARRAY_EXPECTED = "struct WindowRequest with 3 elements";

}  // namespace

Result<WindowRequest> read_window_request(const json::Value& v) {
  Raw raw;
  if (v.is_object()) {
    raw = TRY(raw_reader().read_members(v.as_object()));
  } else if (v.is_array()) {
    const auto& items = v.as_array();
    // With one to three elements, items[0] is there to read and the later ones are guarded by
    // size. ["passage"] leaves ref and title unset, while [] and four elements are refused.
    if (items.empty() || items.size() > 3) return json::invalid_length(items.size(), ARRAY_EXPECTED);
    raw.kind = TRY(json::read_string(items[0]));
    if (items.size() > 1) raw.ref = TRY(read_present_string(items[1]));
    if (items.size() > 2) raw.title = TRY(json::read_optional_string(items[2]));
  } else {
    return json::invalid_type(v, "struct WindowRequest");
  }
  // A ref left out ends as "", the same as one given empty, while a title left out stays unset.
  return WindowRequest{std::move(raw.kind), raw.ref.value_or(std::string()), std::move(raw.title)};
}

}  // namespace ostrane::windows
