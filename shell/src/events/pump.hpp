#pragma once
// The event pump: one detached thread that takes every engine event off the bus and hands it
// to every window as "ostrane://event", bringing the main window forward for goToVerse.
#include <functional>
#include <string>

#include "events/bus.hpp"

namespace ostrane::events {

inline constexpr const char* kPageEvent = "ostrane://event";

struct PumpTargets {
  std::function<void(std::string payload_json)> emit;  // to every window
  std::function<void()> raise_main;
};

// Delivers events in publication order until the channel closes. A failure while delivering
// one event drops that event only.
void pump_until_closed(EventReceiver& receiver, const PumpTargets& targets);

// Starts the pump's thread and returns at once.
void pump(EventReceiver receiver, PumpTargets targets);

}  // namespace ostrane::events
