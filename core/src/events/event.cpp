/*
 * Turns an event's variant index into its name, so the name table must follow the variant's
 * declared order.
 */
#include "events/event.hpp"

namespace ostrane::events {

const char* kind_name(const OstraneEvent& event) {
  static constexpr const char* NAMES[] = {"annotationsChanged", "indexReady", "openUrl", "goToVerse"};
  return NAMES[event.index()];
}

}  // namespace ostrane::events
