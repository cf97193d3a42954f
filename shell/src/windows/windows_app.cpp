/*
 * Carries out window plans on the platform layer. open_or_focus plans on the calling thread, then
 * finds or builds the window on the main thread. Move and resize events feed the Topics window's
 * last place into a process-wide record, which topics_window_place reads when that window is next
 * opened.
 */
#include "windows/windows_app.hpp"

#include <cmath>

#include "menu/menu_model.hpp"
#include "platform/app.hpp"

namespace ostrane::windows {

using platform::App;

namespace {

PlaceRect place_of(const platform::Rect& r) { return PlaceRect{r.x, r.y, r.width, r.height}; }

int pixels(double v) { return static_cast<int>(std::lround(v)); }

// The window sizes and positions GTK takes: finite, and within what an int holds with room.
bool usable(const PlaceRect& p) {
  // The limit is 16,777,216 pixels, so the later rounding to int cannot overflow; NaN and infinity
  // are refused first.
  constexpr double kLimit = 1 << 24;
  return is_finite(p) && std::fabs(p.x) < kLimit && std::fabs(p.y) < kLimit && p.width >= 1 && p.height >= 1 &&
         p.width < kLimit && p.height < kLimit;
}

}  // namespace

std::optional<PlaceRect> topics_window_place(App& app) {
  if (!app.has_window("main")) return std::nullopt;
  // The remembered place wins only if a current monitor still holds it; otherwise, for instance
  // after a screen is unplugged, the place is computed afresh beside the main window.
  if (auto last = topics_last_place().get()) {
    std::vector<PlaceRect> areas;
    for (const auto& m : app.monitors()) areas.push_back(place_of(m.work_area));
    if (place_fits(*last, areas)) return last;
  }
  auto monitor = app.current_monitor("main");
  auto outer = app.outer_rect("main");
  if (!monitor || !outer) return std::nullopt;
  return topics_placement(place_of(*outer), place_of(monitor->work_area));
}

Result<std::string> open_or_focus(App& app, const state::StateSlot& slot, const WindowRequest& request) {
  // Holding this pointer keeps the engine alive while the plan reads it. It may be null, which
  // plan_window accepts.
  auto core = slot.core();
  auto plan = plan_window(request, core.get());
  if (!plan) return std::move(plan).error();
  auto answer = app.call_on_main([&app, &plan]() -> Result<std::string> {
    const WindowPlan& p = *plan;
    if (app.has_window(p.label)) {
      app.focus_window(p.label);
      return p.label;
    }
    platform::WindowConfig config;
    config.label = p.label;
    config.page = p.page;
    config.title = p.title;
    config.width = kExtraWidth;
    config.height = kExtraHeight;
    if (p.topics) {
      config.accept_first_mouse = true;
      // Without a usable place the window keeps the default 720 x 860 and no position is
      // requested.
      if (auto place = topics_window_place(app); place && usable(*place)) {
        config.position = std::make_pair(pixels(place->x), pixels(place->y));
        config.width = pixels(place->width);
        config.height = pixels(place->height);
      }
    }
    auto made = app.create_window(config);
    if (!made) return open_failed(p.label, made.error().message());
    return p.label;
  });
  // An empty outer answer means the main-thread call gave no result; a window that failed to build
  // arrives as an error inside the answer.
  if (!answer) return open_failed(plan->label, "the application has stopped");
  return std::move(*answer);
}

void remember_topics_place(App& app, const platform::WindowEvent& event) {
  if (event.label != kTopicsLabel) return;
  if (event.kind != platform::WindowEventKind::Moved && event.kind != platform::WindowEventKind::Resized) return;
  std::optional<PlaceRect> outer, inner;
  if (auto r = app.outer_rect(event.label)) outer = place_of(*r);
  if (auto r = app.inner_rect(event.label)) inner = place_of(*r);
  if (auto place = place_to_remember(app.is_minimized(event.label), outer, inner)) topics_last_place().set(*place);
}

void raise_main(App& app) {
  app.post([&app] {
    // Checked inside the posted task, since the window may have closed between posting and
    // running.
    if (!app.has_window("main")) return;
    if (app.is_minimized("main").value_or(false)) app.unminimize_window("main");
    app.focus_window("main");
  });
}

void set_menu_enabled(App& app, const std::map<std::string, bool>& enabled) {
  if (enabled.empty()) return;
  platform::MenuHost& menu = app.menu();
  for (const std::string& id : menu.item_ids())
    if (auto on = menu::enabled_for(id, enabled)) menu.set_enabled(id, *on);
}

}  // namespace ostrane::windows
