/*
 * Joins the menu model to the platform: the built bar is checked, then installed, and a click
 * comes back as an id that is sent to one window as an event.
 */
#include "menu/menu_app.hpp"

#include "commands/bridge.hpp"
#include "menu/menu_model.hpp"

namespace ostrane::menu {

std::optional<std::string> install_bar(platform::MenuHost& host, const std::vector<platform::Submenu>& bar,
                                       std::function<void(const std::string& id)> on_click) {
  if (auto checked = platform::MenuHost::check(bar); !checked)
    return "ostrane: the menu bar could not be built \u2014 " + checked.error().message() + "\n";
  if (auto installed = host.install(bar, std::move(on_click)); !installed)
    return "ostrane: the menu bar could not be installed \u2014 " + installed.error().message() + "\n";
  return std::nullopt;
}

std::optional<std::string> install(platform::App& app) {
  return install_bar(app.menu(), build(), [&app](const std::string& id) { on_event(app, id); });
}

void apply_shortcut_overrides(platform::App& app, std::map<std::string, std::string> overrides) {
  // The overrides must be stored first, because accelerator_labels reads them; the other way round
  // the old keys would be shown.
  set_shortcut_overrides(std::move(overrides));
  app.menu().set_accel_labels(accelerator_labels());
}

void on_event(platform::App& app, const std::string& id) {
  auto target = target_for(id, app.focused_window());
  // An id outside the table has no target, and a target window may not be open; either way the
  // click is dropped.
  if (!target || !app.has_window(*target)) return;
  app.emit_to(*target, std::string(kMenuEvent), commands::json_string(id));
}

}  // namespace ostrane::menu
