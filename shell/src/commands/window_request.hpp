#pragma once
// The argument "request" of "openWindow".
#include <optional>
#include <string>

#include "json/json.hpp"
#include "ostrane/result.hpp"

namespace ostrane::windows {

struct WindowRequest {
  std::string kind;
  std::string ref;  // absent reads as ""
  std::optional<std::string> title;
  bool operator==(const WindowRequest&) const = default;
};

// An object (other keys ignored, a repeated key refused) or an array of one to three elements
// in key order. Error::json with the reader's message.
Result<WindowRequest> read_window_request(const json::Value& v);

}  // namespace ostrane::windows
