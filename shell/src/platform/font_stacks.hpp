#pragma once
// The style's font stacks cut down to what this machine has. The web engine asks fontconfig for
// every family a stack names on every style pass, installed or not; a family it cannot use shows
// nothing, so leaving it out changes no glyph and saves the lookups.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace ostrane::platform {

struct FontStack {
  std::string property;  // the custom property that carries it, "--zvo-font-body"
  std::string list;      // a CSS font-family list
};

// The names of a CSS font-family list in order; a quoted name keeps its quotes, so "serif" (a
// family so named) stays apart from serif (the generic).
std::vector<std::string> split_font_list(std::string_view list);

// The list holding only the CSS generic families and the names `usable` accepts, in the listed
// order, separated by ", ". `usable` gets the name without quotes.
std::string keep_usable_families(std::string_view list, const std::function<bool(std::string_view)>& usable);

// Whether the web engine would use the family on this machine: fontconfig has it, or matches it
// to a family the configuration aliases strongly to it (a metric-compatible stand-in).
bool fontconfig_can_use(std::string_view family);

// The page's own stacks, read from its style sheets when the program was built.
const std::vector<FontStack>& page_font_stacks();
// The families the page serves itself (its @font-face rules), kept whatever fontconfig says.
const std::vector<std::string>& page_served_families();

// The page's stacks against this machine, worked out on the first call and kept for the run.
const std::vector<FontStack>& resolved_font_stacks();

// The statements that set the stacks on the root element before the page's style is worked out.
// Names and values are quoted, so nothing in them can become code.
std::string font_stacks_script(const std::vector<FontStack>& stacks);

}  // namespace ostrane::platform
