// The simulated runtime's workers: real threads of which only one runs at a time, sleeping in
// virtual time.
//
// start() returns once the new worker has blocked in sleep() or finished; wake_due() wakes the
// workers whose sleep has ended one by one, each time waiting until the woken worker blocks again
// or ends. A worker that runs too long in real time without doing either aborts the test.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/sim/sim_clock.h"

namespace platform::sim {

class WorkerScheduler {
 public:
  // How long a worker may run (real time) before we call it stuck: far above any honest step.
  static constexpr std::chrono::milliseconds DEFAULT_STUCK_LIMIT{10'000};

  explicit WorkerScheduler(const VirtualClock& clock) : clock_(clock) {}

  // Runs the routine on a new worker and returns once it has blocked or finished. Starts nothing
  // once shutting down.
  void start(std::function<void()> routine);
  // Whether the calling thread is one of this scheduler's workers.
  bool on_worker() const;
  // The calling worker sleeps until virtual time has moved by `milliseconds` and it is woken.
  // Returns at once when shutting down.
  void sleep(int32_t milliseconds);
  // Wakes, one at a time, each sleeper whose deadline has come: earliest deadline first, then the
  // earliest started.
  void wake_due();
  // The earliest deadline of a sleeping worker; INT64_MAX when none sleeps.
  int64_t next_deadline() const;
  int32_t live_count() const;  // started and not yet finished

  // Wakes every sleeper for good (sleep returns at once from then on) and joins them.
  void shut_down();
  bool stopping() const { return shutting_down_.load(); }
  void set_stuck_limit(std::chrono::milliseconds limit) { stuck_limit_ms_.store(limit.count()); }

 private:
  struct Worker {
    enum class State { running, sleeping, finished };
    uint64_t seq = 0;
    std::atomic<State> state{State::running};  // written under mutex_
    int64_t deadline = 0;
    std::condition_variable wake_cv;  // the worker waits here to be woken
    std::thread thread;
  };

  std::chrono::milliseconds stuck_limit() const;
  void wait_until_blocked(std::unique_lock<std::mutex>& lock, Worker* worker);
  void reap_finished(std::unique_lock<std::mutex>& lock);

  // The worker the calling thread is, if it is one of ours.
  static thread_local const WorkerScheduler* tls_owner;
  static thread_local Worker* tls_worker;

  const VirtualClock& clock_;
  std::atomic<bool> shutting_down_{false};
  std::atomic<std::chrono::milliseconds::rep> stuck_limit_ms_{DEFAULT_STUCK_LIMIT.count()};

  // One thread runs at a time. A sleeping worker waits on its own `wake_cv`; whoever started or
  // woke a worker waits on `blocked_cv_` until that worker blocks again or finishes.
  mutable std::mutex mutex_;
  std::condition_variable blocked_cv_;
  std::list<std::unique_ptr<Worker>> workers_;
  uint64_t next_seq_ = 0;
};

}  // namespace platform::sim
