#include "menu/menu_app.hpp"

#include "commands/bridge.hpp"
#include "menu/menu_model.hpp"

namespace ostrane::menu {

Result<void> install(platform::App& app) {
  return app.menu().install(build(), [&app](const std::string& id) { on_event(app, id); });
}

void on_event(platform::App& app, const std::string& id) {
  auto target = target_for(id, app.focused_window());
  if (!target || !app.has_window(*target)) return;
  app.emit_to(*target, std::string(kMenuEvent), commands::json_string(id));
}

}  // namespace ostrane::menu
