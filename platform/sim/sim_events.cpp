/*
 * Numbers posted actions in sequence so that run_posted can stop at those present when it began.
 * Window destruction waits while depth_ shows an event running. The mutex is released before an
 * action runs or a window is destroyed, so either may post or close again without blocking on the
 * non-recursive mutex.
 */
#include "platform/sim/sim_events.h"

#include <algorithm>
#include <utility>

namespace platform::sim {

void EventQueue::post(std::function<void()> action) {
  std::lock_guard<std::mutex> lock(mutex_);
  posts_.push_back({next_post_seq_++, std::move(action)});
}

bool EventQueue::has_posted() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return !posts_.empty();
}

void EventQueue::run_posted() {
  uint64_t limit = 0;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Every action numbered below this limit was posted before the run began.
    limit = next_post_seq_;
  }
  for (;;) {
    std::function<void()> action;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      // With limit 3, an action numbered 2 that posts again adds number 3, which waits for the
      // next run.
      if (posts_.empty() || posts_.front().seq >= limit) return;
      action = std::move(posts_.front().action);
      posts_.pop_front();
    }
    // Each action runs as its own event, so closes it asks for take effect once it returns.
    as_event(action);
  }
}

void EventQueue::close_window(int32_t window) {
  // depth_ is read without the lock.
  if (depth_.load() > 0) {
    std::lock_guard<std::mutex> lock(mutex_);
    // A window asked to close twice is queued once.
    if (std::find(pending_closes_.begin(), pending_closes_.end(), window) ==
        pending_closes_.end()) {
      pending_closes_.push_back(window);
    }
    return;
  }
  destroy_window_(window);
}

void EventQueue::run_pending_closes() {
  for (;;) {
    int32_t window = 0;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (pending_closes_.empty()) return;
      window = pending_closes_.front();
      // Taken off the queue before the lock is released, so a close asked for during
      // destroy_window_ is queued and handled by this same loop.
      pending_closes_.erase(pending_closes_.begin());
    }
    destroy_window_(window);
  }
}

void EventQueue::note_loaded(int32_t window) {
  std::lock_guard<std::mutex> lock(mutex_);
  windows_loaded_.insert(window);
}

std::set<int32_t> EventQueue::loaded_windows() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return windows_loaded_;
}

}  // namespace platform::sim
