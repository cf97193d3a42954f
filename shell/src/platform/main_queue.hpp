#pragma once
// Closures run on the main loop in the order they were posted, from any thread.
//
// GLib's g_main_context_invoke_full is not used: called on the main thread it runs the closure at
// once, ahead of closures other threads queued earlier, and posting order is what event
// delivery relies on.
#include <atomic>
#include <deque>
#include <functional>
#include <mutex>

namespace ostrane::platform {

class MainQueue {
 public:
  MainQueue() = default;
  MainQueue(const MainQueue&) = delete;
  MainQueue& operator=(const MainQueue&) = delete;

  // Never runs inside its caller, even on the main thread.
  void post(std::function<void()> fn);

  // Posts fn and waits until it has run. When `stopped` turns true before fn started, the wait
  // gives up and fn is dropped unrun, so nothing it refers to is touched after the caller
  // returns. Called from a thread other than the main one.
  bool run_and_wait(std::function<void()> fn, const std::atomic<bool>& stopped);

 private:
  // Runs the closures queued when it starts; later ones wait for the next turn of the loop, so
  // a steady stream of posts cannot keep input and redraws waiting.
  static int drain(void* self);

  std::mutex mutex_;
  std::deque<std::function<void()>> pending_;
  bool scheduled_ = false;
};

}  // namespace ostrane::platform
