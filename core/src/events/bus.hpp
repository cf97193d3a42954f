#pragma once
// The event bus: one unbounded channel per subscriber, fed by every emit.
#include <cstddef>
#include <mutex>
#include <vector>

#include "events/channel.hpp"
#include "events/event.hpp"

namespace ostrane::events {

using EventReceiver = Receiver<OstraneEvent>;

class Bus {
 public:
  Bus() = default;
  Bus(const Bus&) = delete;
  Bus& operator=(const Bus&) = delete;

  // A receiver of every event emitted after this call.
  EventReceiver subscribe();

  // Delivers a copy to every subscriber whose receiver still exists and forgets the others.
  // Never blocks on a subscriber and never fails.
  void emit(OstraneEvent event);

  // Senders on the list (a dropped receiver's sender stays until the next emit).
  std::size_t sender_count() const;

 private:
  mutable std::mutex m_;
  std::vector<Sender<OstraneEvent>> senders_;
};

}  // namespace ostrane::events
