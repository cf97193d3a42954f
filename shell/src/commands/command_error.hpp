#pragma once
// The error of every command function: one engine Error, sent to the front end as a JSON
// string holding its message and nothing else.
#include <string>

#include "ostrane/error.hpp"

namespace ostrane::commands {

struct CommandError {
  Error error;
  std::string message() const { return error.message(); }
  // The rejection as the front end receives it: a JSON string (valid UTF-8 whatever the
  // message carried from outside).
  std::string to_json() const;
};

}  // namespace ostrane::commands
