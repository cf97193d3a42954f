/*
 * Decides when a sync runs and what its outcome leaves behind. The loop's thread and the threads
 * started on window focus both go through tick, which holds gate_ for the whole cycle so two
 * cycles never overlap. A cycle then either resets the back-off or lengthens it, and passes the
 * error state to the store. Back-off, last error and re-arm sentence each have their own
 * short-held lock.
 */
#include "sync_loop/sync_loop.hpp"

#include <cstdio>
#include <exception>
#include <limits>
#include <thread>

namespace ostrane::sync_loop {

std::int64_t retry_delay_ms(std::uint32_t failures) {
  // Capping the shift keeps it defined for any count. With 0 failures the delay is 30,000 ms, with
  // 4 it is 480,000, and with 5 the 960,000 is cut to 600,000.
  const unsigned shift = failures < 31 ? failures : 31;
  const std::int64_t delay = kFirstDelayMs << shift;  // at most 30,000 x 2^31, well inside 64 bits
  return delay < kDelayCapMs ? delay : kDelayCapMs;
}

std::int64_t wall_clock_ms() {
  using namespace std::chrono;
  const auto since = system_clock::now().time_since_epoch();
  if (since.count() < 0) return 0;
  const auto secs = duration_cast<seconds>(since);
  return secs.count() * 1000 + duration_cast<nanoseconds>(since - secs).count() / 1'000'000;
}

namespace {

std::int64_t saturating_add(std::int64_t a, std::int64_t b) {
  // Compares by subtraction, because adding first could overflow a signed integer, which is
  // undefined.
  if (b > 0 && a > std::numeric_limits<std::int64_t>::max() - b) return std::numeric_limits<std::int64_t>::max();
  return a + b;
}

std::string what_of(std::exception_ptr e) {
  try {
    std::rethrow_exception(e);
  } catch (const std::exception& ex) {
    return ex.what();
  } catch (...) {
  }
  return "unknown failure";
}

}  // namespace

std::shared_ptr<SyncLoop> SyncLoop::create(StateFn state, Environment env) {
  return std::shared_ptr<SyncLoop>(new SyncLoop(std::move(state), std::move(env)));
}

SyncLoop::SyncLoop(StateFn state, Environment env) : state_(std::move(state)), env_(std::move(env)) {
  if (!env_.now_ms) env_.now_ms = wall_clock_ms;
  if (!env_.sleep) env_.sleep = [](std::chrono::milliseconds d) { std::this_thread::sleep_for(d); };
  if (!env_.write_line)
    env_.write_line = [](std::string_view line) {
      std::fwrite(line.data(), 1, line.size(), stderr);
      std::fflush(stderr);
    };
  if (!env_.start_thread) env_.start_thread = [](std::function<void()> fn) { std::thread(std::move(fn)).detach(); };
}

void SyncLoop::write(std::string_view line) {
  try {
    env_.write_line(line);
  } catch (...) {
  }
}

void SyncLoop::start() {
  env_.start_thread([self = shared_from_this()] {
    self->rearm();
    self->tick(true);
    while (!self->stopped_.load()) {
      self->env_.sleep(kTickPeriod);
      self->tick(false);
    }
  });
}

void SyncLoop::on_foreground() {
  // The exchange tests and claims the flag in one step, so simultaneous focus events start one
  // thread. Clear releases it even if the tick throws.
  if (running_.exchange(true)) return;
  auto self = shared_from_this();
  try {
    env_.start_thread([self] {
      struct Clear {
        std::atomic<bool>& flag;
        ~Clear() { flag.store(false); }
      } clear{self->running_};
      self->tick(true);
    });
  } catch (...) {
    // No thread started, so no Clear will run; a flag left set would make every later focus event
    // return early.
    running_.store(false);
    throw;
  }
}

void SyncLoop::rearm() {
  std::shared_ptr<OstraneCore> core;
  try {
    core = state_();
    if (!core) return;
    auto token = core->sync_bookmark();
    if (!token || !*token) return;
  } catch (...) {
    return;
  }
  write("ostrane: " + std::string(kRearmSentence) + "\n");
  rearm_failed(kRearmSentence);
  record_error(*core, std::string(kRearmSentence));
}

void SyncLoop::rearm_failed(std::optional<std::string_view> sentence) {
  std::lock_guard<std::mutex> g(rearm_lock_);
  if (sentence) rearm_failed_ = std::string(*sentence);
  else rearm_failed_.reset();
}

void SyncLoop::record_error(OstraneCore& core, const std::optional<std::string>& text) {
  {
    std::lock_guard<std::mutex> g(last_error_lock_);
    // handed_over_ separates "nothing sent yet" from "empty value sent". Without it, a first
    // success would match the empty last_error_ and never clear an error already in the store.
    if (handed_over_ && last_error_ == text) return;
    handed_over_ = true;
    last_error_ = text;
  }
  try {
    (void)core.set_sync_error(text);
  } catch (...) {
  }
}

void SyncLoop::tick(bool force) {
  if (stopped_.load()) return;
  std::shared_ptr<OstraneCore> core;
  try {
    core = state_();
  } catch (...) {
    return;
  }
  if (!core) return;
  // A tick that finds another in progress is dropped, not queued. stopped_ is read again because
  // stop() may have set it after the first check.
  std::unique_lock<std::mutex> gate(gate_, std::try_to_lock);
  if (!gate.owns_lock() || stopped_.load()) return;

  std::int64_t now = 0;
  try {
    now = env_.now_ms();
  } catch (...) {
    return;
  }
  if (!force) {
    std::int64_t next = 0;
    {
      std::lock_guard<std::mutex> g(backoff_lock_);
      next = backoff_.next_attempt_ms;
    }
    if (now < next) return;
  }
  bool run = force;
  try {
    // Force skips the back-off and the due answer, but a failed due check still ends a forced
    // tick.
    auto due = core->sync_due(now);
    if (!due) return;
    if (!run) run = *due;
    if (!run) {
      auto import = core->import_due();
      run = !import || *import;  // a failed check lets the sync run and report
    }
  } catch (...) {
    return;
  }
  if (run) sync(*core, now);
}

void SyncLoop::sync(OstraneCore& core, std::int64_t now) {
  std::optional<std::string> failure;
  try {
    auto result = core.sync_now();
    if (!result) failure = result.error().message();
  } catch (...) {
    failure = what_of(std::current_exception());
  }
  if (!failure) {
    rearm_failed(std::nullopt);
    {
      std::lock_guard<std::mutex> g(backoff_lock_);
      backoff_ = Backoff{};
    }
    record_error(core, std::nullopt);
    return;
  }
  std::int64_t delay = 0;
  {
    std::lock_guard<std::mutex> g(backoff_lock_);
    // The delay is taken before the count rises, so the first failure waits 30 s: failing at
    // 1,000,000 ms sets the next attempt to 1,030,000.
    delay = retry_delay_ms(backoff_.failures);
    backoff_.next_attempt_ms = saturating_add(now, delay);
    backoff_.delay_ms = delay;
    if (backoff_.failures != std::numeric_limits<std::uint32_t>::max()) ++backoff_.failures;
  }
  write("ostrane: sync failed \u2014 " + *failure + " (next attempt in " + std::to_string(delay / 1000) + " s)\n");
  std::optional<std::string> recorded;
  {
    std::lock_guard<std::mutex> g(rearm_lock_);
    recorded = rearm_failed_;
  }
  // A re-arm sentence outranks the current failure until a sync succeeds.
  record_error(core, recorded ? recorded : failure);
}

void SyncLoop::stop() {
  // The flag must be set before waiting on gate_, or another tick could start once the lock is
  // released.
  stopped_.store(true);
  std::lock_guard<std::mutex> wait_for_tick(gate_);
}

Backoff SyncLoop::backoff() const {
  std::lock_guard<std::mutex> g(backoff_lock_);
  return backoff_;
}

}  // namespace ostrane::sync_loop
