#pragma once
// The UI thread's executor: tasks posted from any thread, and timers, all run on the UI
// thread between input events; and channels that carry worker results to it.
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace tovel::ui {

class Executor {
 public:
  using Clock = std::chrono::steady_clock;
  using Task = std::function<void()>;

  Executor() : shared_(std::make_shared<Shared>()) {}

  // Any thread: runs `task` on the UI thread soon, and wakes it.
  void post(Task task) const;
  // UI thread: runs `tick` every `interval` until it returns false or is cancelled.
  std::uint64_t every(std::chrono::milliseconds interval, std::function<bool()> tick);
  std::uint64_t after(std::chrono::milliseconds delay, Task task);
  void cancel(std::uint64_t id);

  // UI thread: runs the posted tasks and the timers that are due at `now`; returns the
  // time of the next timer, if any.
  std::optional<Clock::time_point> run_due(Clock::time_point now);
  // How a post reaches a sleeping UI thread (the window pushes an event).
  void set_waker(std::function<void()> waker);

 private:
  struct Shared {
    std::mutex mutex;
    std::deque<Task> posted;
    std::function<void()> waker;
  };
  struct Timer {
    std::uint64_t id;
    Clock::time_point due;
    std::chrono::milliseconds interval;  // zero: once
    std::function<bool()> tick;
  };
  std::shared_ptr<Shared> shared_;
  std::vector<Timer> timers_;
  std::uint64_t next_id_ = 1;

 public:
  // A thread-safe function that wakes the UI thread (used by channels).
  std::function<void()> waker() const;
};

// One-way channel from workers to the UI thread. `send` wakes the UI thread; the UI
// drains the receiver on its next turn. Sending to a dropped receiver reports false.
template <class T>
class Channel {
  struct State {
    std::mutex mutex;
    std::deque<T> queue;
    bool receiver_alive = true;
    std::function<void()> wake;
  };

 public:
  class Sender {
   public:
    bool send(T value) const {
      std::function<void()> wake;
      {
        std::lock_guard lock(state_->mutex);
        if (!state_->receiver_alive) return false;
        state_->queue.push_back(std::move(value));
        wake = state_->wake;
      }
      if (wake) wake();
      return true;
    }

   private:
    friend class Channel;
    explicit Sender(std::shared_ptr<State> s) : state_(std::move(s)) {}
    std::shared_ptr<State> state_;
  };

  class Receiver {
   public:
    Receiver(Receiver&&) = default;
    Receiver& operator=(Receiver&&) = default;
    ~Receiver() {
      if (!state_) return;
      std::lock_guard lock(state_->mutex);
      state_->receiver_alive = false;
    }
    std::optional<T> try_recv() {
      std::lock_guard lock(state_->mutex);
      if (state_->queue.empty()) return std::nullopt;
      T v = std::move(state_->queue.front());
      state_->queue.pop_front();
      return v;
    }

   private:
    friend class Channel;
    explicit Receiver(std::shared_ptr<State> s) : state_(std::move(s)) {}
    std::shared_ptr<State> state_;
  };

  // A channel whose sends wake the executor's UI thread.
  static std::pair<Sender, Receiver> open(const Executor& executor) {
    auto s = std::make_shared<State>();
    s->wake = executor.waker();
    return {Sender(s), Receiver(s)};
  }
};

}  // namespace tovel::ui
