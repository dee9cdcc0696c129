/*
 * Runs each worker routine on its own real thread, but lets only one of them, or the thread that
 * started or woke it, make progress at a time. Control passes through two waits under mutex_. The
 * thread handing over sets the worker's state and waits on blocked_cv_ until the worker marks
 * itself sleeping or finished. A sleeping worker waits on its own wake_cv until someone sets it
 * running again. Both waits spin briefly before blocking; the handing side calls fail() once the
 * stuck limit passes in real time, and finished threads are joined when the next worker starts and
 * at shut_down.
 */
#include "platform/sim/sim_workers.h"

#include <algorithm>
#include <limits>
#include <utility>
#include <vector>

#include "platform/sim/sim_failure.h"

namespace platform::sim {
namespace {

// The spin budget before a waiting thread falls back to a condition variable.
constexpr std::chrono::microseconds SPIN_TIME{50};

// Waits briefly without sleeping while `still` holds. A worker's step is usually a few
// microseconds: spinning spares the wake-up of the waiting thread, which costs far more on some
// machines than the step itself.
template <typename Condition>
void spin_while(Condition still) {
  const auto spin_end = std::chrono::steady_clock::now() + SPIN_TIME;
  while (still() && std::chrono::steady_clock::now() < spin_end) std::this_thread::yield();
}

}  // namespace

// Set by each worker thread as its routine starts; on_worker needs both, so a thread is only taken
// as a worker of the scheduler that started it.
thread_local const WorkerScheduler* WorkerScheduler::tls_owner = nullptr;
thread_local WorkerScheduler::Worker* WorkerScheduler::tls_worker = nullptr;

std::chrono::milliseconds WorkerScheduler::stuck_limit() const {
  return std::chrono::milliseconds(stuck_limit_ms_.load());
}

bool WorkerScheduler::on_worker() const { return tls_owner == this && tls_worker != nullptr; }

// With the lock held: waits until `w` blocks again or finishes.
void WorkerScheduler::wait_until_blocked(std::unique_lock<std::mutex>& lock, Worker* w) {
  // The lock is released so the worker can take mutex_ to record that it blocked or finished; the
  // timed wait after the spin is what turns a stuck worker into fail().
  lock.unlock();
  spin_while([w] { return w->state.load() == Worker::State::running; });
  lock.lock();
  const auto limit = std::chrono::steady_clock::now() + stuck_limit();
  if (!blocked_cv_.wait_until(lock, limit, [w] { return w->state != Worker::State::running; })) {
    fail(
        "a worker ran too long in real time without pausing or finishing (a test bug: it "
        "waits for something only the test's thread could give, or loops without "
        "pause_thread)");
  }
}

// Finished workers are taken out of the list under the lock and joined after it is released; a
// finished thread stays unjoined until the next start or shut_down.
void WorkerScheduler::reap_finished(std::unique_lock<std::mutex>& lock) {
  std::vector<std::thread> done;
  for (auto it = workers_.begin(); it != workers_.end();) {
    if ((*it)->state == Worker::State::finished) {
      done.push_back(std::move((*it)->thread));
      it = workers_.erase(it);
    } else {
      ++it;
    }
  }
  lock.unlock();
  for (std::thread& t : done) t.join();
  lock.lock();
}

// Nothing is started once shut_down has begun. The state is set to running before the thread
// exists, so wait_until_blocked cannot mistake the new worker for one that has already blocked.
void WorkerScheduler::start(std::function<void()> routine) {
  std::unique_lock<std::mutex> lock(mutex_);
  if (shutting_down_) return;
  reap_finished(lock);
  auto owned = std::make_unique<Worker>();
  Worker* w = owned.get();
  // seq grows with every start and breaks ties between equal deadlines in wake_due.
  w->seq = next_seq_++;
  w->state = Worker::State::running;
  workers_.push_back(std::move(owned));
  // The worker's last act, under mutex_, is to mark itself finished and wake whoever waits on
  // blocked_cv_; the Worker it points to stays owned by workers_ until reap_finished removes it.
  w->thread = std::thread([this, w, routine = std::move(routine)] {
    tls_owner = this;
    tls_worker = w;
    routine();
    std::lock_guard<std::mutex> guard(mutex_);
    w->state = Worker::State::finished;
    blocked_cv_.notify_all();
  });
  wait_until_blocked(lock, w);
}

void WorkerScheduler::sleep(int32_t milliseconds) {
  Worker* w = tls_worker;
  std::unique_lock<std::mutex> lock(mutex_);
  if (shutting_down_) return;
  // The deadline is counted from the current virtual time: at now 100, a 1000 ms sleep ends at
  // 1100, when wake_due first runs with the clock there.
  w->deadline = clock_.now() + milliseconds;
  w->state = Worker::State::sleeping;
  // Releases the starter or waker, which is waiting for this worker to block.
  blocked_cv_.notify_all();
  lock.unlock();
  spin_while([&] { return w->state.load() == Worker::State::sleeping && !shutting_down_; });
  lock.lock();
  // The waker sets the state to running before notifying, so the predicate also covers spurious
  // wakeups; shutdown releases the wait as well.
  w->wake_cv.wait(lock, [&] { return w->state == Worker::State::running || shutting_down_; });
  w->state = Worker::State::running;
}

void WorkerScheduler::wake_due() {
  std::unique_lock<std::mutex> lock(mutex_);
  // The scan is redone after every woken worker blocks again, because that worker may have started
  // workers or gone back to sleep, changing who is due. With two workers due at 500, seq 1 runs
  // before seq 3.
  for (;;) {
    if (shutting_down_) return;
    Worker* next = nullptr;
    const int64_t now = clock_.now();
    for (const auto& w : workers_) {
      if (w->state != Worker::State::sleeping || w->deadline > now) continue;
      if (next == nullptr || w->deadline < next->deadline ||
          (w->deadline == next->deadline && w->seq < next->seq)) {
        next = w.get();
      }
    }
    if (next == nullptr) return;
    // Marked running under the lock before the notify, which is what the sleeper's wait predicate
    // checks.
    next->state = Worker::State::running;
    next->wake_cv.notify_one();
    wait_until_blocked(lock, next);
  }
}

int64_t WorkerScheduler::next_deadline() const {
  std::lock_guard<std::mutex> lock(mutex_);
  // INT64_MAX stands for no sleeper, so a caller taking the minimum with timer due times ignores
  // the workers.
  int64_t due = std::numeric_limits<int64_t>::max();
  for (const auto& w : workers_) {
    if (w->state == Worker::State::sleeping) due = std::min(due, w->deadline);
  }
  return due;
}

int32_t WorkerScheduler::live_count() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return static_cast<int32_t>(std::count_if(workers_.begin(), workers_.end(), [](const auto& w) {
    return w->state != Worker::State::finished;
  }));
}

void WorkerScheduler::shut_down() {
  std::unique_lock<std::mutex> lock(mutex_);
  // Set under the lock, so a worker cannot slip into its wake_cv wait after the notifies below;
  // from here on sleep returns at once and each routine runs to its end.
  shutting_down_ = true;
  for (const auto& w : workers_) w->wake_cv.notify_one();
  const auto limit = std::chrono::steady_clock::now() + stuck_limit();
  // Waits in real time for every worker to finish, with the same limit as a single step, and calls
  // fail() if one is still running.
  const bool all_done = blocked_cv_.wait_until(lock, limit, [this] {
    return std::all_of(workers_.begin(), workers_.end(),
                       [](const auto& w) { return w->state == Worker::State::finished; });
  });
  if (!all_done) {
    fail(
        "a worker was still running long after the runtime began to shut down (a test bug: "
        "a worker loop that never ends once pause_thread returns at once)");
  }
  reap_finished(lock);
}

}  // namespace platform::sim
