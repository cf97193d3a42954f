#pragma once
// The menu bar on the platform layer: installed once, clicks forwarded to one window.
#include <string>

#include "ostrane/result.hpp"
#include "platform/app.hpp"

namespace ostrane::menu {

// Builds the bar and installs it as the menu of every window, present and later.
Result<void> install(platform::App& app);

// Main thread: sends "menu://command" with the id to the window the click is for.
void on_event(platform::App& app, const std::string& id);

}  // namespace ostrane::menu
