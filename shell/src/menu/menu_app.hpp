#pragma once
// The menu bar on the platform layer: installed once, clicks forwarded to one window.
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/app.hpp"

namespace ostrane::menu {

// Builds the bar and installs it as the menu of every window, present and later. Answers the
// standard-error line for a failure ("could not be built" when the bar fails its checks, "could
// not be installed" when the toolkit refuses it), none on success; the menu is optional either way.
std::optional<std::string> install(platform::App& app);
std::optional<std::string> install_bar(platform::MenuHost& host, const std::vector<platform::Submenu>& bar,
                                       std::function<void(const std::string& id)> on_click);

// Keeps the user's bindings and shows them beside the items.
void apply_shortcut_overrides(platform::App& app, std::map<std::string, std::string> overrides);

// Main thread: sends "menu://command" with the id to the window the click is for.
void on_event(platform::App& app, const std::string& id);

}  // namespace ostrane::menu
