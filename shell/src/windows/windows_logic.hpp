#pragma once
// What the extra windows are: the label, address and title a request names, the Topics
// window's place beside the main window, and the place it had last in this run.
//
// Logical pixels throughout: GTK 3 reports positions, sizes and work areas in them already, so
// nothing here is divided by a monitor's scale factor.
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "commands/window_request.hpp"
#include "ostrane/core.hpp"
#include "ostrane/result.hpp"

namespace ostrane::windows {

struct PlaceRect {
  double x = 0, y = 0, width = 0, height = 0;
  bool operator==(const PlaceRect&) const = default;
};

inline constexpr int kExtraWidth = 720;
inline constexpr int kExtraHeight = 860;
inline constexpr std::string_view kTopicsLabel = "topics";
inline constexpr std::string_view kTopicsTitle = "Topics \u2014 Ostrane Bible";

// "passage-" and the text's ASCII letters (lower-cased) and digits, each run of anything else
// one "-", with the trailing hyphens removed.
std::string passage_label(std::string_view reference);

// The Topics window beside the main window M in the work area A (M's height is not used).
PlaceRect topics_placement(const PlaceRect& main, const PlaceRect& area);

// All four numbers finite: a place that can be given to a window.
bool is_finite(const PlaceRect& place);

// Whether a work area holds the place's top-left corner with 80 pixels to spare right and below.
bool place_fits(const PlaceRect& place, const std::vector<PlaceRect>& work_areas);

// What a move or resize of the Topics window leaves to remember: none when it is minimised, a
// query failed or the inner size is zero. A failed minimised query counts as not minimised.
std::optional<PlaceRect> place_to_remember(std::optional<bool> minimized, std::optional<PlaceRect> outer,
                                           std::optional<PlaceRect> inner);

// The last place of a Topics window in this run; never cleared, never saved.
class TopicsPlace {
 public:
  std::optional<PlaceRect> get() const;
  void set(const PlaceRect& place);

 private:
  mutable std::mutex lock_;
  std::optional<PlaceRect> place_;
};
TopicsPlace& topics_last_place();

// Double quotes around the text, `"` and `\` escaped, line feed, carriage return and tab as
// \n, \r and \t.
std::string debug_quoted(std::string_view text);

struct WindowPlan {
  std::string label;
  std::string page;  // a page of the embedded front end, with its query
  std::string title;
  bool topics = false;
  bool operator==(const WindowPlan&) const = default;
};

// The window a request names, or the invalid-reference error with the kind or passage sentence.
// `core` null: no engine state. Takes no lock (safe on any worker).
Result<WindowPlan> plan_window(const WindowRequest& request, const OstraneCore* core);

// The error of a window the platform would not build.
Error open_failed(std::string_view label, std::string_view detail);

}  // namespace ostrane::windows
