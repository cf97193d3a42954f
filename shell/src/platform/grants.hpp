#pragma once
// Per-window grants for the framework's and plugins' commands ("plugin:store|set" needs the
// permission "store:set"). The application's own commands are not governed here.
#include <string_view>
#include <vector>

namespace ostrane::platform {

struct Capability {
  std::string_view identifier;
  std::vector<std::string_view> windows;      // labels; a trailing "*" matches by prefix
  std::vector<std::string_view> permissions;  // "plugin:command"
};

// capabilities/default.json, compiled in.
const Capability& default_capability();

// The opener's scope: exact addresses, settings of the build.
const std::vector<std::string_view>& opener_scope();

bool window_pattern_matches(std::string_view pattern, std::string_view label);

// The permission a framework command name needs: "plugin:window|minimize" -> "window:minimize";
// empty for a name of any other shape.
std::string_view permission_for(std::string_view command, std::string& storage);

bool is_granted(const Capability& capability, std::string_view label, std::string_view command);

bool opener_allows(std::string_view url);

}  // namespace ostrane::platform
