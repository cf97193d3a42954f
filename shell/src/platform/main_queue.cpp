/*
 * Collects closures under a mutex and runs them in batches from one GLib source on the default
 * main context. post() attaches a source only when none is scheduled, and drain() clears that flag
 * under the same lock that finds the queue empty, so a closure posted meanwhile is either seen by
 * drain() or schedules a new source.
 */
#include "platform/main_queue.hpp"

#include <glib.h>

#include <chrono>
#include <condition_variable>
#include <memory>

namespace ostrane::platform {

void MainQueue::post(std::function<void()> fn) {
  bool schedule = false;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    pending_.push_back(std::move(fn));
    schedule = !scheduled_;
    scheduled_ = true;
  }
  if (!schedule) return;
  GSource* source = g_idle_source_new();
  // Idle sources start at a lower priority, which would let default-priority sources hold the
  // closures back.
  g_source_set_priority(source, G_PRIORITY_DEFAULT);
  g_source_set_callback(source, &MainQueue::drain, this, nullptr);  // int(void*) is GSourceFunc
  g_source_attach(source, nullptr);
  g_source_unref(source);
}

int MainQueue::drain(void* data) {
  auto* self = static_cast<MainQueue*>(data);
  std::deque<std::function<void()>> batch;
  {
    std::lock_guard<std::mutex> lock(self->mutex_);
    // The swap lets the batch run without the lock, so a closure may itself call post().
    batch.swap(self->pending_);
  }
  for (auto& fn : batch) fn();
  std::lock_guard<std::mutex> lock(self->mutex_);
  if (!self->pending_.empty()) return G_SOURCE_CONTINUE;
  self->scheduled_ = false;
  return G_SOURCE_REMOVE;
}

namespace {
// Shared by the waiter and the queued closure; whichever outlives the other still holds it.
struct Wait {
  // Queued turns into Running or Abandoned, and Running only into Done.
  enum class Stage { Queued, Running, Done, Abandoned };
  std::mutex mutex;
  std::condition_variable changed;
  Stage stage = Stage::Queued;
};
}  // namespace

bool MainQueue::run_and_wait(std::function<void()> fn, const std::atomic<bool>& stopped) {
  auto wait = std::make_shared<Wait>();
  post([wait, fn = std::move(fn)] {
    {
      std::lock_guard<std::mutex> lock(wait->mutex);
      if (wait->stage == Wait::Stage::Abandoned) return;
      wait->stage = Wait::Stage::Running;
    }
    fn();
    {
      std::lock_guard<std::mutex> lock(wait->mutex);
      wait->stage = Wait::Stage::Done;
    }
    wait->changed.notify_all();
  });
  std::unique_lock<std::mutex> lock(wait->mutex);
  for (;;) {
    if (wait->stage == Wait::Stage::Done) return true;
    // A closure already running is waited for: it may refer to the caller's frame.
    if (stopped && wait->stage == Wait::Stage::Queued) {
      wait->stage = Wait::Stage::Abandoned;
      return false;
    }
    // Setting `stopped` does not signal this condition, so the wait wakes every 100 ms to look at
    // it.
    wait->changed.wait_for(lock, std::chrono::milliseconds(100));
  }
}

}  // namespace ostrane::platform
