#include "events/bus.hpp"

#include <cstdio>
#include <cstdlib>

namespace ostrane::events {

namespace {
// Nothing under the bus lock can fail but an allocation; should one ever throw there, the
// list would be left half-edited, so the process stops rather than go on with it.
[[noreturn]] void bus_abandoned() {
  std::fputs("the event bus mutex is never held across a panic\n", stderr);
  std::abort();
}
}  // namespace

EventReceiver Bus::subscribe() {
  try {
    auto [tx, rx] = channel<OstraneEvent>();
    std::lock_guard<std::mutex> lock(m_);
    senders_.push_back(std::move(tx));
    return std::move(rx);
  } catch (...) {
    bus_abandoned();
  }
}

void Bus::emit(OstraneEvent event) {
  try {
    std::lock_guard<std::mutex> lock(m_);
    std::size_t kept = 0;
    for (std::size_t i = 0; i < senders_.size(); ++i) {
      if (!senders_[i].send(event)) continue;
      if (kept != i) senders_[kept] = std::move(senders_[i]);
      ++kept;
    }
    senders_.erase(senders_.begin() + static_cast<std::ptrdiff_t>(kept), senders_.end());
  } catch (...) {
    bus_abandoned();
  }
}

std::size_t Bus::sender_count() const {
  std::lock_guard<std::mutex> lock(m_);
  return senders_.size();
}

}  // namespace ostrane::events
