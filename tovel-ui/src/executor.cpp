/*
 * Runs posted tasks and timers on the thread that calls `run_due`. Tasks arrive through a
 * mutex-guarded queue and call the waker; timers sit in an unguarded list, so adding, cancelling
 * and running them belong on one thread. `run_due` returns the earliest due time left, or nothing
 * when no timer remains.
 */
#include "tovel/ui/executor.h"

#include <algorithm>

namespace tovel::ui {

void Executor::post(Task task) const {
  std::function<void()> waker;
  {
    std::lock_guard lock(shared_->mutex);
    shared_->posted.push_back(std::move(task));
    waker = shared_->waker;
  }
  // Called after the lock is released, so a waker that itself posts or sets a waker cannot
  // deadlock.
  if (waker) waker();
}

std::function<void()> Executor::waker() const {
  // Weak, so a waker kept past the executor's life does nothing.
  std::weak_ptr<Shared> weak = shared_;
  return [weak] {
    auto s = weak.lock();
    if (!s) return;
    std::function<void()> w;
    {
      std::lock_guard lock(s->mutex);
      w = s->waker;
    }
    if (w) w();
  };
}

void Executor::set_waker(std::function<void()> waker) {
  std::lock_guard lock(shared_->mutex);
  shared_->waker = std::move(waker);
}

std::uint64_t Executor::every(std::chrono::milliseconds interval, std::function<bool()> tick) {
  std::uint64_t id = next_id_++;
  timers_.push_back({id, Clock::now() + interval, interval, std::move(tick)});
  return id;
}

std::uint64_t Executor::after(std::chrono::milliseconds delay, Task task) {
  std::uint64_t id = next_id_++;
  timers_.push_back({id, Clock::now() + delay, std::chrono::milliseconds(0), [t = std::move(task)] {
                       t();
                       return false;
                     }});
  return id;
}

void Executor::cancel(std::uint64_t id) {
  for (Timer& t : timers_)
    if (t.id == id) t.tick = nullptr;
}

std::optional<Executor::Clock::time_point> Executor::run_due(Clock::time_point now) {
  std::deque<Task> tasks;
  {
    std::lock_guard lock(shared_->mutex);
    // Tasks posted while these run wait for the next call.
    tasks.swap(shared_->posted);
  }
  for (Task& t : tasks) t();
  // Timers added by a tick wait for the next turn; a cancelled one is dropped here.
  std::size_t count = timers_.size();
  for (std::size_t i = 0; i < count; ++i) {
    if (!timers_[i].tick || timers_[i].due > now) continue;
    // A copy, since `cancel` from inside the tick clears the stored one while it runs.
    auto tick = timers_[i].tick;
    // A zero interval runs once, whatever the tick returns.
    bool again = tick() && timers_[i].interval.count() > 0;
    if (!timers_[i].tick) continue;  // cancelled by itself
    if (again) {
      // Keep the rhythm, but never try to catch up after a long stall.
      timers_[i].due += timers_[i].interval;
      // With a 100 ms interval due at 1000, a call at 1250 moves it to 1350, not 1100.
      if (timers_[i].due <= now) timers_[i].due = now + timers_[i].interval;
    } else {
      timers_[i].tick = nullptr;
    }
  }
  std::erase_if(timers_, [](const Timer& t) { return !t.tick; });
  std::optional<Clock::time_point> next;
  for (const Timer& t : timers_)
    if (!next || t.due < *next) next = t.due;
  return next;
}

}  // namespace tovel::ui
