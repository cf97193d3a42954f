/*
 * Takes events off a receiver one by one, writes each as JSON and hands it to the targets, on a
 * detached thread when started through pump.
 */
#include "events/pump.hpp"

#include <pthread.h>

#include <memory>
#include <thread>
#include <variant>

namespace ostrane::events {

void pump_until_closed(EventReceiver& receiver, const PumpTargets& targets) {
  while (auto event = receiver.recv()) {
    try {
      std::string payload;
      write_json(payload, *event);
      targets.emit(std::move(payload));
      if (std::holds_alternative<GoToVerse>(*event)) targets.raise_main();
    } catch (...) {
      // The event is lost for this delivery; the next one is served.
    }
  }
}

void pump(EventReceiver receiver, PumpTargets targets) {
  // The lambda's captures are const, and the shared pointer still gives the loop a receiver it can
  // change.
  auto rx = std::make_shared<EventReceiver>(std::move(receiver));
  std::thread([rx, targets = std::move(targets)] {
    pthread_setname_np(pthread_self(), "event-pump");
    pump_until_closed(*rx, targets);
  }).detach();
}

}  // namespace ostrane::events
