// The simulated runtime's virtual clock and the named timers that run on it.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>

namespace platform::sim {

// Virtual milliseconds since the runtime was made. Only the test's thread moves it; any thread
// reads it.
class VirtualClock {
 public:
  // `start_uptime` is the uptime at virtual time 0.
  explicit VirtualClock(uint32_t start_uptime) : start_uptime_(start_uptime) {}

  int64_t now() const { return now_.load(); }
  void tick() { now_.fetch_add(1); }
  // Jumps over steps in which nothing happens.
  void skip_to(int64_t time) { now_.store(time); }
  // The 32-bit uptime, wrapping as the real one does.
  uint32_t uptime() const {
    return static_cast<uint32_t>(start_uptime_ + static_cast<uint64_t>(now_.load()));
  }

 private:
  const uint32_t start_uptime_;
  std::atomic<int64_t> now_{0};
};

// Named timers by (native window handle, name). A timer whose procedure is running is not due
// again until the procedure returns (a procedure may itself advance time).
class TimerTable {
 public:
  struct DueTimer {
    uint64_t generation = 0;
    std::shared_ptr<std::function<void()>> procedure;
  };

  explicit TimerTable(const VirtualClock& clock) : clock_(clock) {}

  // Sets or restarts the timer: first due `period_ms` (at least 1) from now.
  void set(intptr_t handle, const std::string& name, int32_t period_ms,
           std::function<void()> procedure);
  void kill(intptr_t handle, const std::string& name);
  void kill_all_of(intptr_t handle);
  bool running(const std::string& name) const;

  // The timer due now that is due earliest (then the earliest set), marked as running and set
  // to its next time; nullopt when none is due. Call finished() once its procedure has returned.
  std::optional<DueTimer> take_due();
  void finished(uint64_t generation);
  // The earliest time a timer not running is due; INT64_MAX when there is none.
  int64_t next_due() const;

 private:
  struct Timer {
    int32_t period = 0;
    int64_t next_fire = 0;
    uint64_t generation = 0;
    std::shared_ptr<std::function<void()>> procedure;
  };

  const VirtualClock& clock_;
  mutable std::mutex mutex_;
  std::map<std::pair<intptr_t, std::string>, Timer> timers_;
  uint64_t next_generation_ = 0;
  std::set<uint64_t> running_generations_;
};

}  // namespace platform::sim
