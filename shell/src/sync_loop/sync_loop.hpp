#pragma once
// When sync cycles run: a forced tick at start, an unforced tick every second, and a forced tick
// whenever a window gains focus. A failed sync backs off exponentially, prints one line and is
// recorded in the store; a success clears both.
//
// One object per process holds the loop's state; its threads hold it by shared_ptr, so nothing
// they use is torn down under them. No exception leaves a lock held or escapes a thread.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "ostrane/core.hpp"

namespace ostrane::sync_loop {

inline constexpr std::string_view kRearmSentence =
    "The folder this app was given could not be reopened. It may have moved or been deleted, or this build may "
    "not hold the permission any more \u2014 choose it again in Settings \u2192 Sync.";
inline constexpr std::int64_t kFirstDelayMs = 30'000;
inline constexpr std::int64_t kDelayCapMs = 600'000;
inline constexpr std::chrono::milliseconds kTickPeriod{1000};

struct Backoff {
  std::int64_t next_attempt_ms = 0;
  std::int64_t delay_ms = 0;
  std::uint32_t failures = 0;
  bool operator==(const Backoff&) const = default;
};

// min(30,000 x 2^min(failures, 31), 600,000), in 64 bits.
std::int64_t retry_delay_ms(std::uint32_t failures);

// Milliseconds since the Unix epoch; 0 for a clock before it.
std::int64_t wall_clock_ms();

struct Environment {
  std::function<std::int64_t()> now_ms = wall_clock_ms;
  std::function<void(std::chrono::milliseconds)> sleep;  // default: the thread sleeps
  std::function<void(std::string_view line)> write_line;  // one whole line with its "\n"; default: stderr
  // Starts a detached thread; default: std::thread.
  std::function<void(std::function<void()>)> start_thread;
};

class SyncLoop : public std::enable_shared_from_this<SyncLoop> {
 public:
  using StateFn = std::function<std::shared_ptr<OstraneCore>()>;
  static std::shared_ptr<SyncLoop> create(StateFn state, Environment env = {});

  // Starts the loop's thread: re-arm, a forced tick, then an unforced tick after every second.
  void start();
  // A forced tick on a thread of its own, unless one is still running.
  void on_foreground();
  // One sync decision and, if due, one sync cycle.
  void tick(bool force);
  void rearm();
  void rearm_failed(std::optional<std::string_view> sentence);
  // Hands the value to the store unless it equals the last value handed over.
  void record_error(OstraneCore& core, const std::optional<std::string>& text);
  // Waits for a tick in progress and lets no further tick start.
  void stop();

  Backoff backoff() const;
  bool foreground_running() const { return running_.load(); }

 private:
  SyncLoop(StateFn state, Environment env);
  void sync(OstraneCore& core, std::int64_t now);
  void write(std::string_view line);

  StateFn state_;
  Environment env_;
  std::mutex gate_;
  std::atomic<bool> stopped_{false};
  mutable std::mutex backoff_lock_;
  Backoff backoff_;
  std::mutex last_error_lock_;
  bool handed_over_ = false;
  std::optional<std::string> last_error_;
  std::mutex rearm_lock_;
  std::optional<std::string> rearm_failed_;
  std::atomic<bool> running_{false};
};

}  // namespace ostrane::sync_loop
