/*
 * Keeps, for each variable changed here, the value from before the first change and the latest one
 * given, and replays the reverse into a launch context. The list is shared by all functions and
 * has no lock of its own.
 */
#include "platform/own_environment.hpp"

#include <gio/gio.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace ostrane::platform {

namespace {

struct OwnChange {
  std::string name;
  std::optional<std::string> started_with;  // the value before the change; none when it was unset
  std::optional<std::string> set_to;        // the value this process gave it; none when it removed it
};

std::vector<OwnChange>& changes() {
  static std::vector<OwnChange> list;
  return list;
}

std::optional<std::string> current(const char* name) {
  const char* v = std::getenv(name);
  return v ? std::optional<std::string>(v) : std::nullopt;
}

void record(const char* name, std::optional<std::string> before, std::optional<std::string> after) {
  auto& list = changes();
  // A later change to the same variable replaces set_to only. One that was unset, then set, then
  // removed ends with neither value, so started_with still describes the start.
  auto held = std::find_if(list.begin(), list.end(), [&](const OwnChange& c) { return c.name == name; });
  if (held == list.end()) list.push_back(OwnChange{name, std::move(before), std::move(after)});
  else held->set_to = std::move(after);
}

}  // namespace

void set_own_variable(const char* name, const char* value) {
  if (std::getenv(name)) return;
  record(name, std::nullopt, std::string(value));
  ::setenv(name, value, 0);
}

void remove_own_variable(const char* name) {
  // current() copies the text, which must outlive the unsetenv below.
  auto before = current(name);
  if (!before) return;
  record(name, std::move(before), std::nullopt);
  ::unsetenv(name);
}

void give_started_environment(GAppLaunchContext* context) {
  for (const auto& c : changes()) {
    // A variable changed by other means since then is left as it is.
    if (current(c.name.c_str()) != c.set_to) continue;
    if (c.started_with) g_app_launch_context_setenv(context, c.name.c_str(), c.started_with->c_str());
    else g_app_launch_context_unsetenv(context, c.name.c_str());
  }
}

}  // namespace ostrane::platform
