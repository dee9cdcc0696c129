/*
 * Keeps the simulated runtime's named timers in a map keyed by window handle and name, all under
 * one mutex. Each set gives the timer a fresh generation, which breaks ties in take_due and names
 * the timer while its procedure runs. take_due marks that generation running and reschedules the
 * timer; the caller must pass it to finished afterwards, or the timer is never due again. next_due
 * leaves running timers out, so the runtime never skips ahead to one of them.
 */
#include "platform/sim/sim_clock.h"

#include <algorithm>
#include <limits>

namespace platform::sim {

void TimerTable::set(intptr_t handle, const std::string& name, int32_t period_ms,
                     std::function<void()> procedure) {
  std::lock_guard<std::mutex> lock(mutex_);
  Timer timer;
  // A period of 0 or less would leave next_fire at now after each take_due, so the loop that fires
  // due timers would take it again without end.
  timer.period = std::max(period_ms, 1);
  timer.next_fire = clock_.now() + timer.period;
  // A restarted timer gets a new generation, so the old procedure still running (its generation in
  // running_generations_) does not hold back the new one.
  timer.generation = next_generation_++;
  // Shared, so a procedure that is running stays alive when its timer is killed or replaced
  // meanwhile.
  timer.procedure = std::make_shared<std::function<void()>>(std::move(procedure));
  timers_[{handle, name}] = std::move(timer);
}

void TimerTable::kill(intptr_t handle, const std::string& name) {
  std::lock_guard<std::mutex> lock(mutex_);
  timers_.erase({handle, name});
}

void TimerTable::kill_all_of(intptr_t handle) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Removes every timer of that handle, whatever its name.
  std::erase_if(timers_, [handle](const auto& entry) { return entry.first.first == handle; });
}

bool TimerTable::running(const std::string& name) const {
  std::lock_guard<std::mutex> lock(mutex_);
  // Matches the name under any handle.
  return std::any_of(timers_.begin(), timers_.end(),
                     [&name](const auto& entry) { return entry.first.second == name; });
}

std::optional<TimerTable::DueTimer> TimerTable::take_due() {
  std::lock_guard<std::mutex> lock(mutex_);
  const int64_t now = clock_.now();
  Timer* next = nullptr;
  for (auto& [key, timer] : timers_) {
    // A timer whose procedure is still running is skipped even when overdue.
    if (timer.next_fire > now || running_generations_.count(timer.generation) != 0) continue;
    if (next == nullptr || timer.next_fire < next->next_fire ||
        (timer.next_fire == next->next_fire && timer.generation < next->generation)) {
      next = &timer;
    }
  }
  if (next == nullptr) return std::nullopt;
  // Rescheduled from now, not from the missed time: due at 5, taken at 8 with period 10, next due
  // at 18, with no catch-up firings.
  next->next_fire = now + next->period;
  running_generations_.insert(next->generation);
  return DueTimer{next->generation, next->procedure};
}

void TimerTable::finished(uint64_t generation) {
  std::lock_guard<std::mutex> lock(mutex_);
  running_generations_.erase(generation);
}

int64_t TimerTable::next_due() const {
  std::lock_guard<std::mutex> lock(mutex_);
  int64_t due = std::numeric_limits<int64_t>::max();
  for (const auto& [key, timer] : timers_) {
    if (running_generations_.count(timer.generation) == 0) due = std::min(due, timer.next_fire);
  }
  return due;
}

}  // namespace platform::sim
