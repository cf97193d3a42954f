/*
 * Decides by comparing text whether a window may run a plugin command and whether an address may
 * be opened. is_granted needs both a window pattern that fits the label and the permission that
 * permission_for derives from the command; a name of another shape derives none and is refused.
 */
#include "platform/grants.hpp"

#include <algorithm>
#include <string>

namespace ostrane::platform {

bool window_pattern_matches(std::string_view pattern, std::string_view label) {
  // "main-*" fits "main-2", and "*" alone leaves an empty prefix that fits every label.
  if (!pattern.empty() && pattern.back() == '*') {
    std::string_view prefix = pattern.substr(0, pattern.size() - 1);
    return label.substr(0, prefix.size()) == prefix;
  }
  return pattern == label;
}

std::string_view permission_for(std::string_view command, std::string& storage) {
  constexpr std::string_view kPrefix = "plugin:";
  if (command.substr(0, kPrefix.size()) != kPrefix) return {};
  std::string_view rest = command.substr(kPrefix.size());
  auto bar = rest.find('|');
  // Both sides of the first bar must have text, so "plugin:|get" and "plugin:store|" give nothing.
  if (bar == std::string_view::npos || bar == 0 || bar + 1 == rest.size()) return {};
  storage.assign(rest.substr(0, bar));
  storage += ':';
  storage += rest.substr(bar + 1);
  // The result views storage, so the caller must keep that string alive and unchanged while using
  // it.
  return storage;
}

bool is_granted(const Capability& capability, std::string_view label, std::string_view command) {
  bool window_ok = std::any_of(capability.windows.begin(), capability.windows.end(),
                               [&](std::string_view p) { return window_pattern_matches(p, label); });
  if (!window_ok) return false;
  std::string storage;
  std::string_view permission = permission_for(command, storage);
  if (permission.empty()) return false;
  return std::find(capability.permissions.begin(), capability.permissions.end(), permission) !=
         capability.permissions.end();
}

bool opener_allows(std::string_view url) {
  const auto& scope = opener_scope();
  return std::find(scope.begin(), scope.end(), url) != scope.end();
}

}  // namespace ostrane::platform
