/*
 * Holds the window rules that need no window system: labels, placement arithmetic, and the checks
 * on a remembered place. plan_window turns a request into a label, page and title, and the label
 * decides whether an existing window is reused. The one piece of shared state is the last Topics
 * place, guarded by its own lock.
 */
#include "windows/windows_logic.hpp"

#include <algorithm>
#include <cmath>

namespace ostrane::windows {

// "1 John 3:16" becomes "passage-1-john-3-16". Text without ASCII letters or digits gives just
// "passage", as the trim also takes the prefix's hyphen.
std::string passage_label(std::string_view reference) {
  std::string out = "passage-";
  bool in_run = false;
  for (unsigned char c : reference) {
    if (c >= 'A' && c <= 'Z') {
      out += static_cast<char>(c - 'A' + 'a');
      in_run = false;
    } else if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
      out += static_cast<char>(c);
      in_run = false;
    } else {
      // Every byte of a non-ASCII character lands here; the run makes them one hyphen.
      if (!in_run) out += '-';
      in_run = true;
    }
  }
  while (!out.empty() && out.back() == '-') out.pop_back();
  return out;
}

PlaceRect topics_placement(const PlaceRect& m, const PlaceRect& a) {
  const double height = std::max(std::min(a.height - 40, 860.0), 1.0);
  // Never below the area's top, because std::clamp needs its lower bound not to exceed the upper
  // one.
  const double y_hi = std::max(a.y + a.height - height - 40, a.y);
  const double y = std::clamp(m.y, a.y, y_hi);
  const double want = std::max(std::min(a.width, 720.0), 1.0);
  const double right = a.x + a.width - (m.x + m.width) - 8;
  const double left = m.x - a.x - 8;
  double x = 0, width = want;
  // Prefers the full width on the right, then on the left. In an area 1366 wide at 0, a main
  // window at 0 and 900 wide leaves 458, so Topics shrinks to 458 at x 908. In one 1280 wide, only
  // 372 is left, under 420, so it keeps 720 and overlaps from x 560.
  if (right >= want) {
    x = m.x + m.width + 8;
  } else if (left >= want) {
    x = m.x - 8 - want;
  } else {
    const double room = std::max(right, left);
    if (room < 420) {
      x = right >= left ? a.x + a.width - want : a.x;
    } else {
      width = room;
      x = right >= left ? m.x + m.width + 8 : m.x - 8 - room;
    }
  }
  return PlaceRect{x, y, width, height};
}

bool is_finite(const PlaceRect& p) {
  return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.width) && std::isfinite(p.height);
}

bool place_fits(const PlaceRect& p, const std::vector<PlaceRect>& areas) {
  return std::any_of(areas.begin(), areas.end(), [&](const PlaceRect& a) {
    // In an area 1920 wide starting at 0, x may run from 0 to just under 1840.
    return a.x <= p.x && p.x < a.x + a.width - 80 && a.y <= p.y && p.y < a.y + a.height - 80;
  });
}

std::optional<PlaceRect> place_to_remember(std::optional<bool> minimized, std::optional<PlaceRect> outer,
                                           std::optional<PlaceRect> inner) {
  if (minimized.value_or(false)) return std::nullopt;
  if (!outer || !inner || inner->width == 0 || inner->height == 0) return std::nullopt;
  // Position comes from the outer rectangle but size from the inner one.
  return PlaceRect{outer->x, outer->y, inner->width, inner->height};
}

std::optional<PlaceRect> TopicsPlace::get() const {
  std::lock_guard<std::mutex> g(lock_);
  return place_;
}

void TopicsPlace::set(const PlaceRect& place) {
  std::lock_guard<std::mutex> g(lock_);
  place_ = place;
}

TopicsPlace& topics_last_place() {
  static TopicsPlace* place = new TopicsPlace;  // outlives every thread that may read it
  return *place;
}

std::string debug_quoted(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default: out += c;
    }
  }
  out += '"';
  return out;
}

Result<WindowPlan> plan_window(const WindowRequest& request, const OstraneCore* core) {
  if (request.kind == "topics")
    return WindowPlan{std::string(kTopicsLabel), "index.html?view=topics", std::string(kTopicsTitle), true};
  if (request.kind != "passage")
    return Error::invalid_reference("this build has no window kind " + debug_quoted(request.kind));
  std::optional<refs::JumpResult> parsed;
  if (core) parsed = core->parse_reference(request.ref);
  // A null engine leaves parsed empty and ends here too, as does any match that is not exact.
  if (!parsed || parsed->kind != refs::JumpResult::Kind::Exact)
    return Error::invalid_reference(debug_quoted(request.ref) + " does not name a passage this build can open in a window");
  // The label follows the typed text while the page uses the parsed start, so two spellings of one
  // passage can open separate windows.
  return WindowPlan{passage_label(request.ref), "index.html?ref=" + std::to_string(parsed->range.start),
                    request.title.value_or(request.ref), false};
}

Error open_failed(std::string_view label, std::string_view detail) {
  return Error::invalid_reference("the " + debug_quoted(label) + " window could not be opened: " + std::string(detail));
}

}  // namespace ostrane::windows
