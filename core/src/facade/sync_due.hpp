#pragma once
#include <cstdint>

namespace ostrane::facade {

// A local change is due for syncing once it is at least 2000 ms old. `pending_ms` 0 means
// nothing waits; a clock that went backwards gives a negative age and so false. The age is
// computed without overflow for any two 64-bit times.
constexpr bool sync_is_due(std::int64_t pending_ms, std::int64_t now_ms) {
  if (pending_ms == 0) return false;
  std::int64_t age = 0;
  if (__builtin_sub_overflow(now_ms, pending_ms, &age)) return now_ms > pending_ms;
  return age >= 2000;
}

}  // namespace ostrane::facade
