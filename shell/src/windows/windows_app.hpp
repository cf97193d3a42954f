#pragma once
// The extra windows on the platform layer: opening or focusing by label, the Topics window's
// place, bringing the main window forward, and the menu items' enabled states.
#include <map>
#include <string>

#include "commands/window_request.hpp"
#include "ostrane/result.hpp"
#include "platform/app.hpp"
#include "state/app_state.hpp"
#include "windows/windows_logic.hpp"

namespace ostrane::windows {

// On a worker: the request is planned there, then looked up or created in one main-thread call,
// so two requests for one label give one window.
Result<std::string> open_or_focus(platform::App& app, const state::StateSlot& slot, const WindowRequest& request);

// Main thread: where a new Topics window goes, if anywhere.
std::optional<PlaceRect> topics_window_place(platform::App& app);

// Main thread: keeps the place of the Topics window after a move or resize.
void remember_topics_place(platform::App& app, const platform::WindowEvent& event);

// Any thread: posted to the main thread, after every emission posted before it.
void raise_main(platform::App& app);

// Main thread: enables or disables the named plain items; Undo and absent ids are left alone.
void set_menu_enabled(platform::App& app, const std::map<std::string, bool>& enabled);

}  // namespace ostrane::windows
