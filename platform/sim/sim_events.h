// How the simulated runtime's test thread handles events: user actions posted from any thread,
// the depth of events being handled, and the window closes that wait for the outermost event.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <set>
#include <vector>

namespace platform::sim {

class EventQueue {
 public:
  // `destroy_window` destroys a window at once; close_window calls it when no event is running.
  explicit EventQueue(std::function<void(int32_t)> destroy_window)
      : destroy_window_(std::move(destroy_window)) {}

  // Queues a user action (any thread) for the next run_posted.
  void post(std::function<void()> action);
  bool has_posted() const;
  // Runs the actions queued before it began (those queued meanwhile wait for the next run), so
  // an action that posts itself again cannot keep a pump going forever. Each is an event.
  void run_posted();

  // Runs `handle` as an event being handled; when the outermost event returns, the closes asked
  // for meanwhile take place.
  template <typename F>
  void as_event(F&& handle) {
    depth_.fetch_add(1);
    handle();
    if (depth_.fetch_sub(1) == 1) run_pending_closes();
  }
  // Destroys the window at once, or once the outermost event being handled has returned.
  void close_window(int32_t window);

  // The windows ever loaded, for telling when the message loop would end.
  void note_loaded(int32_t window);
  std::set<int32_t> loaded_windows() const;

 private:
  struct Posted {
    uint64_t seq = 0;
    std::function<void()> action;
  };

  void run_pending_closes();

  const std::function<void(int32_t)> destroy_window_;
  std::atomic<int32_t> depth_{0};
  mutable std::mutex mutex_;
  std::deque<Posted> posts_;
  uint64_t next_post_seq_ = 0;
  std::vector<int32_t> pending_closes_;
  std::set<int32_t> windows_loaded_;
};

}  // namespace platform::sim
