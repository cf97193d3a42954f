#pragma once
// Follows the desktop portal's colour-scheme setting over the session bus, so pages'
// prefers-color-scheme follows the system. Without a portal the scheme stays light.
#include <cstdint>
#include <functional>
#include <optional>

namespace ostrane::platform {

// The portal's value: 1 prefers dark, 0 (no preference) and 2 (prefers light) are light.
inline bool portal_prefers_dark(std::uint32_t value) { return value == 1; }

// Starts a thread that reports the current setting and every change; apply runs on that thread.
// Returns at once; a missing bus or portal reports nothing.
void follow_color_scheme(std::function<void(bool dark)> apply);

}  // namespace ostrane::platform
