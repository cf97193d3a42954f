#pragma once
// An unbounded first-in first-out channel with one sender and one receiver.
//
// Sending never waits for the receiver: values queue up until taken. A send fails only once
// the receiver is gone; the receiver sees the channel closed once the sender is gone and the
// queue is drained.
#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace ostrane::events {

template <class T>
class Sender;
template <class T>
class Receiver;

namespace detail {
template <class T>
struct ChannelState {
  std::mutex m;
  std::condition_variable cv;
  std::deque<T> queue;
  bool sender_gone = false;
  bool receiver_gone = false;
};
}  // namespace detail

template <class T>
std::pair<Sender<T>, Receiver<T>> channel();

template <class T>
class Sender {
 public:
  Sender(Sender&&) noexcept = default;
  Sender& operator=(Sender&& other) noexcept {
    if (this != &other) { close(); state_ = std::move(other.state_); }
    return *this;
  }
  Sender(const Sender&) = delete;
  Sender& operator=(const Sender&) = delete;
  ~Sender() { close(); }

  // False when the receiver has been dropped; the value is then discarded.
  bool send(T value) {
    if (!state_) return false;
    {
      std::lock_guard<std::mutex> lock(state_->m);
      if (state_->receiver_gone) return false;
      state_->queue.push_back(std::move(value));
    }
    state_->cv.notify_one();
    return true;
  }

 private:
  friend std::pair<Sender<T>, Receiver<T>> channel<T>();
  explicit Sender(std::shared_ptr<detail::ChannelState<T>> s) : state_(std::move(s)) {}
  void close() {
    if (!state_) return;
    {
      std::lock_guard<std::mutex> lock(state_->m);
      state_->sender_gone = true;
    }
    state_->cv.notify_all();
    state_.reset();
  }
  std::shared_ptr<detail::ChannelState<T>> state_;
};

template <class T>
class Receiver {
 public:
  Receiver(Receiver&&) noexcept = default;
  Receiver& operator=(Receiver&& other) noexcept {
    if (this != &other) { drop(); state_ = std::move(other.state_); }
    return *this;
  }
  Receiver(const Receiver&) = delete;
  Receiver& operator=(const Receiver&) = delete;
  ~Receiver() { drop(); }

  // Waits for the next value; none once the sender is gone and nothing is left.
  std::optional<T> recv() {
    if (!state_) return std::nullopt;
    std::unique_lock<std::mutex> lock(state_->m);
    state_->cv.wait(lock, [&] { return !state_->queue.empty() || state_->sender_gone; });
    return take(lock);
  }

  // The next value if one is queued, without waiting.
  std::optional<T> try_recv() {
    if (!state_) return std::nullopt;
    std::unique_lock<std::mutex> lock(state_->m);
    return take(lock);
  }

  // Waits at most `timeout` for the next value.
  template <class Rep, class Period>
  std::optional<T> recv_for(std::chrono::duration<Rep, Period> timeout) {
    if (!state_) return std::nullopt;
    std::unique_lock<std::mutex> lock(state_->m);
    state_->cv.wait_for(lock, timeout, [&] { return !state_->queue.empty() || state_->sender_gone; });
    return take(lock);
  }

  // The sender is gone and every queued value has been taken.
  bool closed() const {
    if (!state_) return true;
    std::lock_guard<std::mutex> lock(state_->m);
    return state_->sender_gone && state_->queue.empty();
  }

 private:
  friend std::pair<Sender<T>, Receiver<T>> channel<T>();
  explicit Receiver(std::shared_ptr<detail::ChannelState<T>> s) : state_(std::move(s)) {}
  std::optional<T> take(std::unique_lock<std::mutex>&) {
    if (state_->queue.empty()) return std::nullopt;
    std::optional<T> v(std::move(state_->queue.front()));
    state_->queue.pop_front();
    return v;
  }
  void drop() {
    if (!state_) return;
    std::deque<T> left;
    {
      std::lock_guard<std::mutex> lock(state_->m);
      state_->receiver_gone = true;
      left.swap(state_->queue);  // freed outside the lock
    }
    state_.reset();
  }
  std::shared_ptr<detail::ChannelState<T>> state_;
};

template <class T>
std::pair<Sender<T>, Receiver<T>> channel() {
  auto state = std::make_shared<detail::ChannelState<T>>();
  return {Sender<T>(state), Receiver<T>(state)};
}

}  // namespace ostrane::events
