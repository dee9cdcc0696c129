#include "platform/sim/sim_runtime.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <limits>
#include <list>
#include <utility>

namespace platform::sim {
namespace {

// How long a worker may run (real time) before we call it stuck: far above any honest step.
constexpr std::chrono::milliseconds DEFAULT_STUCK_LIMIT{10'000};
constexpr std::chrono::microseconds SPIN_TIME{50};

// The virtual screen on which a restored window is centred.
constexpr int32_t SCREEN_WIDTH = 1920;
constexpr int32_t SCREEN_HEIGHT = 1080;

// Native handles are distinct from window numbers, so that mixing the two up shows in a test.
constexpr intptr_t HANDLE_BASE = 0x10000;
constexpr intptr_t HANDLE_SPAN = 0x10000;

intptr_t handle_of(int32_t window) { return HANDLE_BASE + window; }

// The window a handle names, 0 when it names none.
int32_t window_of(intptr_t handle) {
  if (handle <= HANDLE_BASE || handle >= HANDLE_BASE + HANDLE_SPAN) return 0;
  return static_cast<int32_t>(handle - HANDLE_BASE);
}

[[noreturn]] void fail(const char* message) {
  std::fprintf(stderr, "SimRuntime: %s\n", message);
  std::fflush(stderr);
  std::abort();
}

}  // namespace

struct SimRuntime::Impl {
  struct Worker {
    enum class State { running, sleeping, finished };
    uint64_t seq = 0;
    std::atomic<State> state{State::running};  // written under sched_mutex
    int64_t deadline = 0;
    std::condition_variable wake_cv;  // the worker waits here to be woken
    std::thread thread;
  };

  struct Timer {
    int32_t period = 0;
    int64_t next_fire = 0;
    uint64_t generation = 0;
    std::shared_ptr<std::function<void()>> procedure;
  };

  struct Posted {
    uint64_t seq = 0;
    std::function<void()> action;
  };

  explicit Impl(SimRuntime& owner, Text directory, uint32_t uptime)
      : self(owner),
        program_directory(std::move(directory)),
        start_uptime(uptime),
        ui_thread(std::this_thread::get_id()) {}

  SimRuntime& self;
  const Text program_directory;
  const uint32_t start_uptime;
  const std::thread::id ui_thread;
  std::atomic<int64_t> now{0};
  std::atomic<bool> shutting_down{false};
  std::atomic<std::chrono::milliseconds::rep> stuck_limit_ms{DEFAULT_STUCK_LIMIT.count()};

  // Scheduling: one thread runs at a time. A sleeping worker waits on its own `wake_cv`; whoever
  // started or woke a worker waits on `blocked_cv` until that worker blocks again or finishes.
  std::mutex sched_mutex;
  std::condition_variable blocked_cv;
  std::list<std::unique_ptr<Worker>> workers;
  uint64_t next_worker_seq = 0;

  // Timers by (handle, name).
  std::mutex timer_mutex;
  std::map<std::pair<intptr_t, std::string>, Timer> timers;
  uint64_t next_generation = 0;
  std::set<uint64_t> running_generations;

  // Posted user actions.
  std::mutex post_mutex;
  std::deque<Posted> posts;
  uint64_t next_post_seq = 0;

  // Windows and events.
  std::mutex window_mutex;
  std::set<int32_t> windows_loaded;
  std::vector<int32_t> pending_closes;
  std::atomic<int32_t> event_depth{0};

  // Write observers.
  std::mutex observer_mutex;
  std::vector<ComponentModel::Observer> observers;

  // Records.
  mutable std::mutex record_mutex;
  uint64_t next_order = 0;
  std::vector<SoundPlay> sounds;
  std::vector<Mp3Play> mp3s;
  std::vector<StopAll> stop_alls;
  std::vector<MonitorCommand> monitor;
  std::vector<Text> pages;
  TrayIcon tray;
  int32_t focus = 0;
  std::vector<MessageBoxExCall> boxes_ex;
  std::vector<MessageBoxCall> boxes;
  std::vector<FileDialogCall> file_dialogs;

  // The worker the calling thread is, if it is one of ours.
  static thread_local Impl* tls_owner;
  static thread_local Worker* tls_worker;

  Worker* current_worker() const { return tls_owner == this ? tls_worker : nullptr; }
  bool on_ui_thread() const { return std::this_thread::get_id() == ui_thread; }

  // --- Threads -------------------------------------------------------------------------------

  std::chrono::milliseconds stuck_limit() const {
    return std::chrono::milliseconds(stuck_limit_ms.load());
  }

  // With the lock held: waits until `w` blocks again or finishes.
  void wait_until_blocked(std::unique_lock<std::mutex>& lock, Worker* w) {
    // A worker's step is usually a few microseconds: waiting briefly without sleeping spares the
    // wake-up of this thread, which costs far more on some machines than the step itself.
    lock.unlock();
    const auto spin_end = std::chrono::steady_clock::now() + SPIN_TIME;
    while (w->state.load() == Worker::State::running &&
           std::chrono::steady_clock::now() < spin_end) {
      std::this_thread::yield();
    }
    lock.lock();
    const auto limit = std::chrono::steady_clock::now() + stuck_limit();
    if (!blocked_cv.wait_until(lock, limit, [w] { return w->state != Worker::State::running; })) {
      fail(
          "a worker ran too long in real time without pausing or finishing (a test bug: it "
          "waits for something only the test's thread could give, or loops without "
          "pause_thread)");
    }
  }

  void reap_finished(std::unique_lock<std::mutex>& lock) {
    std::vector<std::thread> done;
    for (auto it = workers.begin(); it != workers.end();) {
      if ((*it)->state == Worker::State::finished) {
        done.push_back(std::move((*it)->thread));
        it = workers.erase(it);
      } else {
        ++it;
      }
    }
    lock.unlock();
    for (std::thread& t : done) t.join();
    lock.lock();
  }

  void start_thread(std::function<void()> routine) {
    std::unique_lock<std::mutex> lock(sched_mutex);
    if (shutting_down) return;
    reap_finished(lock);
    auto owned = std::make_unique<Worker>();
    Worker* w = owned.get();
    w->seq = next_worker_seq++;
    w->state = Worker::State::running;
    workers.push_back(std::move(owned));
    w->thread = std::thread([this, w, routine = std::move(routine)] {
      tls_owner = this;
      tls_worker = w;
      routine();
      std::lock_guard<std::mutex> guard(sched_mutex);
      w->state = Worker::State::finished;
      blocked_cv.notify_all();
    });
    wait_until_blocked(lock, w);
  }

  void worker_sleep(Worker* w, int32_t milliseconds) {
    std::unique_lock<std::mutex> lock(sched_mutex);
    if (shutting_down) return;
    w->deadline = now.load() + milliseconds;
    w->state = Worker::State::sleeping;
    blocked_cv.notify_all();
    lock.unlock();
    const auto spin_end = std::chrono::steady_clock::now() + SPIN_TIME;
    while (w->state.load() == Worker::State::sleeping && !shutting_down &&
           std::chrono::steady_clock::now() < spin_end) {
      std::this_thread::yield();
    }
    lock.lock();
    w->wake_cv.wait(lock, [&] { return w->state == Worker::State::running || shutting_down; });
    w->state = Worker::State::running;
  }

  // Wakes, one at a time, each sleeper whose deadline has come: earliest deadline first, then the
  // earliest started.
  void wake_sleepers() {
    std::unique_lock<std::mutex> lock(sched_mutex);
    for (;;) {
      if (shutting_down) return;
      Worker* next = nullptr;
      const int64_t t = now.load();
      for (const auto& w : workers) {
        if (w->state != Worker::State::sleeping || w->deadline > t) continue;
        if (next == nullptr || w->deadline < next->deadline ||
            (w->deadline == next->deadline && w->seq < next->seq)) {
          next = w.get();
        }
      }
      if (next == nullptr) return;
      next->state = Worker::State::running;
      next->wake_cv.notify_one();
      wait_until_blocked(lock, next);
    }
  }

  int32_t live_workers() {
    std::lock_guard<std::mutex> lock(sched_mutex);
    return static_cast<int32_t>(std::count_if(workers.begin(), workers.end(), [](const auto& w) {
      return w->state != Worker::State::finished;
    }));
  }

  void shut_down() {
    std::unique_lock<std::mutex> lock(sched_mutex);
    shutting_down = true;
    for (const auto& w : workers) w->wake_cv.notify_one();
    const auto limit = std::chrono::steady_clock::now() + stuck_limit();
    const bool all_done = blocked_cv.wait_until(lock, limit, [this] {
      return std::all_of(workers.begin(), workers.end(),
                         [](const auto& w) { return w->state == Worker::State::finished; });
    });
    if (!all_done) {
      fail(
          "a worker was still running long after the runtime began to shut down (a test bug: "
          "a worker loop that never ends once pause_thread returns at once)");
    }
    reap_finished(lock);
  }

  // --- Events --------------------------------------------------------------------------------

  template <typename F>
  void as_event(F&& handle) {
    event_depth.fetch_add(1);
    handle();
    if (event_depth.fetch_sub(1) == 1) run_pending_closes();
  }

  void deliver(ComponentAddress address, Event event, int32_t argument = 0) {
    as_event([&] { self.deliver_event(address, event, argument); });
  }

  void run_pending_closes() {
    for (;;) {
      int32_t window = 0;
      {
        std::lock_guard<std::mutex> lock(window_mutex);
        if (pending_closes.empty()) return;
        window = pending_closes.front();
        pending_closes.erase(pending_closes.begin());
      }
      destroy_window(window);
    }
  }

  void close_window(int32_t window) {
    if (event_depth.load() > 0) {
      std::lock_guard<std::mutex> lock(window_mutex);
      if (std::find(pending_closes.begin(), pending_closes.end(), window) == pending_closes.end()) {
        pending_closes.push_back(window);
      }
      return;
    }
    destroy_window(window);
  }

  void destroy_window(int32_t window) {
    if (!self.model().window_exists(window)) return;
    self.model().destroy_window(window);
    self.unbind_handlers(window);
    {
      std::lock_guard<std::mutex> lock(timer_mutex);
      std::erase_if(timers,
                    [window](const auto& entry) { return entry.first.first == handle_of(window); });
    }
    std::lock_guard<std::mutex> lock(record_mutex);
    if (tray.shown && tray.window == window) tray = TrayIcon();
  }

  // --- Posted actions ------------------------------------------------------------------------

  // Runs the actions queued before it began (those queued meanwhile wait for the next run), so
  // an action that posts itself again cannot keep a pump going forever.
  void run_posted() {
    uint64_t limit = 0;
    {
      std::lock_guard<std::mutex> lock(post_mutex);
      limit = next_post_seq;
    }
    for (;;) {
      std::function<void()> action;
      {
        std::lock_guard<std::mutex> lock(post_mutex);
        if (posts.empty() || posts.front().seq >= limit) return;
        action = std::move(posts.front().action);
        posts.pop_front();
      }
      as_event(action);
    }
  }

  // --- Clock and timers ----------------------------------------------------------------------

  void fire_due_timers() {
    for (;;) {
      std::shared_ptr<std::function<void()>> procedure;
      uint64_t generation = 0;
      {
        std::lock_guard<std::mutex> lock(timer_mutex);
        const int64_t t = now.load();
        Timer* next = nullptr;
        for (auto& [key, timer] : timers) {
          if (timer.next_fire > t || running_generations.count(timer.generation) != 0) continue;
          if (next == nullptr || timer.next_fire < next->next_fire ||
              (timer.next_fire == next->next_fire && timer.generation < next->generation)) {
            next = &timer;
          }
        }
        if (next == nullptr) return;
        next->next_fire = t + next->period;
        generation = next->generation;
        procedure = next->procedure;
        running_generations.insert(generation);
      }
      as_event([&] {
        if (*procedure) (*procedure)();
      });
      std::lock_guard<std::mutex> lock(timer_mutex);
      running_generations.erase(generation);
    }
  }

  void step() {
    run_posted();
    now.fetch_add(1);
    fire_due_timers();
    wake_sleepers();
  }

  // The virtual time of the next thing a step would do (a posted action: now), to skip the steps
  // in which nothing happens. Nothing can appear meanwhile: only the test's thread runs.
  int64_t next_due() {
    {
      std::lock_guard<std::mutex> lock(post_mutex);
      if (!posts.empty()) return now.load();
    }
    int64_t due = std::numeric_limits<int64_t>::max();
    {
      std::lock_guard<std::mutex> lock(timer_mutex);
      for (const auto& [key, timer] : timers) {
        if (running_generations.count(timer.generation) == 0) due = std::min(due, timer.next_fire);
      }
    }
    std::lock_guard<std::mutex> lock(sched_mutex);
    for (const auto& w : workers) {
      if (w->state == Worker::State::sleeping) due = std::min(due, w->deadline);
    }
    return due;
  }

  void advance_to(int64_t target) {
    while (now.load() < target && !shutting_down) {
      const int64_t due = next_due();
      if (due > now.load() + 1) now.store(std::min(due, target) - 1);
      step();
    }
  }

  void advance(int64_t milliseconds) {
    if (!on_ui_thread()) fail("advance() was called off the test's (UI) thread");
    advance_to(now.load() + milliseconds);
  }

  // --- Window properties ---------------------------------------------------------------------

  void on_write(ComponentAddress address, Prop prop, const Value& value) {
    std::vector<ComponentModel::Observer> copy;
    {
      std::lock_guard<std::mutex> lock(observer_mutex);
      copy = observers;
    }
    for (const auto& observer : copy) observer(address, prop, value);
    // Restoring a window puts it back to normal, centred on the screen. The model's lock is
    // recursive, so these writes may be made from inside its observer.
    if (address.component == 0 && prop == Prop::placement && value_as_int(value) == 1) {
      ComponentModel& model = self.model();
      const int32_t width = value_as_int(model.get(address, Prop::width));
      const int32_t height = value_as_int(model.get(address, Prop::height));
      model.set(address, Prop::placement, int32_t{0});
      model.set(address, Prop::left, (SCREEN_WIDTH - width) / 2);
      model.set(address, Prop::top, (SCREEN_HEIGHT - height) / 2);
    }
  }

  // --- Records -------------------------------------------------------------------------------

  template <typename F>
  void record(F&& add) {
    std::lock_guard<std::mutex> lock(record_mutex);
    add(next_order++, now.load());
  }
};

thread_local SimRuntime::Impl* SimRuntime::Impl::tls_owner = nullptr;
thread_local SimRuntime::Impl::Worker* SimRuntime::Impl::tls_worker = nullptr;

SimRuntime::SimRuntime(Text program_directory, uint32_t start_uptime)
    : impl_(std::make_unique<Impl>(*this, std::move(program_directory), start_uptime)) {
  Impl* impl = impl_.get();
  model().set_observer([impl](ComponentAddress address, Prop prop, const Value& value) {
    impl->on_write(address, prop, value);
  });
  install_runtime(this);
}

SimRuntime::~SimRuntime() {
  // Workers woken by the shutdown may still reach the runtime in use through the free functions.
  install_runtime(this);
  impl_->shut_down();
  model().set_observer(nullptr);
  install_runtime(nullptr);
}

// --- Virtual clock -----------------------------------------------------------------------------

void SimRuntime::advance(int64_t milliseconds) { impl_->advance(milliseconds); }

int64_t SimRuntime::now() const { return impl_->now.load(); }

bool SimRuntime::advance_until(const std::function<bool()>& condition, int64_t limit_ms) {
  if (!impl_->on_ui_thread()) fail("advance_until() was called off the test's (UI) thread");
  const int64_t target = impl_->now.load() + limit_ms;
  for (;;) {
    if (condition()) return true;
    if (impl_->now.load() >= target || impl_->shutting_down) return false;
    impl_->step();
  }
}

void SimRuntime::set_stuck_worker_limit(std::chrono::milliseconds limit) {
  impl_->stuck_limit_ms.store(limit.count());
}

void SimRuntime::post(std::function<void()> user_action) {
  std::lock_guard<std::mutex> lock(impl_->post_mutex);
  impl_->posts.push_back({impl_->next_post_seq++, std::move(user_action)});
}

void SimRuntime::add_write_observer(ComponentModel::Observer observer) {
  std::lock_guard<std::mutex> lock(impl_->observer_mutex);
  impl_->observers.push_back(std::move(observer));
}

// --- The scripted user -------------------------------------------------------------------------

void SimRuntime::click(ComponentAddress address) {
  if (model().kind(address) == Kind::choicebox_ex) {
    model().set(address, Prop::checked, !value_as_bool(model().get(address, Prop::checked)));
  }
  impl_->deliver(address, Event::clicked);
}

void SimRuntime::right_click(ComponentAddress address) {
  impl_->deliver(address, Event::right_button_down);
}

void SimRuntime::hover_in(ComponentAddress address) {
  impl_->deliver(address, Event::mouse_entered);
}

void SimRuntime::hover_out(ComponentAddress address) { impl_->deliver(address, Event::mouse_left); }

void SimRuntime::edit(ComponentAddress address, const Text& content) {
  model().set(address, Prop::content, content);
  impl_->deliver(address, Event::content_changed);
}

void SimRuntime::type_keys(ComponentAddress address, const Text& text) {
  for (size_t pos = 0; pos < text.size();) {
    const size_t length = kit_char_length(text, pos);
    Text content = value_as_text_bytes(model().get(address, Prop::content));
    content += text.substr(pos, length);
    model().set(address, Prop::content, content);
    impl_->deliver(address, Event::content_changed);
    pos += length;
  }
}

void SimRuntime::choose_item(ComponentAddress address, int32_t item) {
  model().set(address, Prop::current_item, item);
  impl_->deliver(address, Event::item_chosen);
}

void SimRuntime::tray_click(int32_t window, int32_t code) {
  impl_->deliver({window, 0}, Event::tray_clicked, code);
}

void SimRuntime::request_close(int32_t window) {
  if (!model().window_exists(window)) return;
  impl_->deliver({window, 0}, Event::close_query);
  impl_->destroy_window(window);
}

void SimRuntime::minimise(int32_t window) { model().set({window, 0}, Prop::placement, int32_t{2}); }

// --- Records -----------------------------------------------------------------------------------

std::vector<SoundPlay> SimRuntime::sounds_played() const {
  std::lock_guard<std::mutex> lock(impl_->record_mutex);
  return impl_->sounds;
}

std::vector<Mp3Play> SimRuntime::mp3_plays() const {
  std::lock_guard<std::mutex> lock(impl_->record_mutex);
  return impl_->mp3s;
}

int32_t SimRuntime::stop_all_count() const {
  std::lock_guard<std::mutex> lock(impl_->record_mutex);
  return static_cast<int32_t>(impl_->stop_alls.size());
}

std::vector<StopAll> SimRuntime::stops() const {
  std::lock_guard<std::mutex> lock(impl_->record_mutex);
  return impl_->stop_alls;
}

std::vector<MonitorCommand> SimRuntime::monitor_commands() const {
  std::lock_guard<std::mutex> lock(impl_->record_mutex);
  return impl_->monitor;
}

std::vector<Text> SimRuntime::pages_opened() const {
  std::lock_guard<std::mutex> lock(impl_->record_mutex);
  return impl_->pages;
}

TrayIcon SimRuntime::tray_icon() const {
  std::lock_guard<std::mutex> lock(impl_->record_mutex);
  return impl_->tray;
}

int32_t SimRuntime::focus_count() const {
  std::lock_guard<std::mutex> lock(impl_->record_mutex);
  return impl_->focus;
}

std::vector<MessageBoxExCall> SimRuntime::message_boxes_ex() const {
  std::lock_guard<std::mutex> lock(impl_->record_mutex);
  return impl_->boxes_ex;
}

std::vector<MessageBoxCall> SimRuntime::message_boxes() const {
  std::lock_guard<std::mutex> lock(impl_->record_mutex);
  return impl_->boxes;
}

std::vector<FileDialogCall> SimRuntime::file_dialogs() const {
  std::lock_guard<std::mutex> lock(impl_->record_mutex);
  return impl_->file_dialogs;
}

bool SimRuntime::timer_running(const std::string& name) const {
  std::lock_guard<std::mutex> lock(impl_->timer_mutex);
  return std::any_of(impl_->timers.begin(), impl_->timers.end(),
                     [&name](const auto& entry) { return entry.first.second == name; });
}

int32_t SimRuntime::live_workers() const { return impl_->live_workers(); }

bool SimRuntime::message_loop_would_end() const {
  std::lock_guard<std::mutex> lock(impl_->window_mutex);
  const ComponentModel& m = const_cast<SimRuntime*>(this)->model();
  return std::none_of(impl_->windows_loaded.begin(), impl_->windows_loaded.end(),
                      [&m](int32_t window) { return m.window_exists(window); });
}

// --- The runtime interface ---------------------------------------------------------------------

int32_t SimRuntime::load_design_window(const WindowDesign& design,
                                       std::vector<EventBinding> handlers) {
  if (!model().create_window(design)) return 0;
  {
    std::lock_guard<std::mutex> lock(impl_->window_mutex);
    impl_->windows_loaded.insert(design.number);
  }
  bind_handlers(design.number, std::move(handlers));
  model().set({design.number, 0}, Prop::visible, true);
  impl_->deliver({design.number, 0}, Event::window_created);
  return design.number;
}

void SimRuntime::close_design_window(int32_t window) { impl_->close_window(window); }

void SimRuntime::run_message_loop() {
  if (on_message_loop) on_message_loop();
}

intptr_t SimRuntime::native_window_handle(int32_t window) {
  return model().window_exists(window) ? handle_of(window) : 0;
}

void SimRuntime::show_tray_icon(int32_t window, const Bytes& icon, const Text& tip) {
  if (!model().window_exists(window)) return;
  std::lock_guard<std::mutex> lock(impl_->record_mutex);
  impl_->tray = TrayIcon{true, window, icon, tip};
}

void SimRuntime::give_focus(int32_t /*window*/) {
  std::lock_guard<std::mutex> lock(impl_->record_mutex);
  ++impl_->focus;
}

void SimRuntime::pump_pending_events() {
  if (impl_->on_ui_thread()) impl_->run_posted();
}

bool SimRuntime::on_ui_thread() const { return impl_->on_ui_thread(); }

int32_t SimRuntime::exui_gaojixinxikuangEX_qitamingling(int32_t owner_window, const Text& text,
                                                        const Bytes& picture, const Bytes& icon,
                                                        const Text& title, const Bytes& swatch,
                                                        const Text& first_button,
                                                        const Text& second_button) {
  MessageBoxExCall call{owner_window, text,   picture,      icon,
                        title,        swatch, first_button, second_button};
  {
    std::lock_guard<std::mutex> lock(impl_->record_mutex);
    impl_->boxes_ex.push_back(call);
  }
  return on_message_box_ex ? on_message_box_ex(call) : 2;
}

int32_t SimRuntime::show_message_box(const Text& text, int32_t flags,
                                     const std::optional<Text>& title) {
  MessageBoxCall call{text, flags, title};
  {
    std::lock_guard<std::mutex> lock(impl_->record_mutex);
    impl_->boxes.push_back(call);
  }
  return on_message_box ? on_message_box(call) : 1;
}

Text SimRuntime::open_file_dialog(intptr_t owner, const Text& initial_folder, const Text& title,
                                  const std::vector<FileFilter>& filters) {
  FileDialogCall call{owner, initial_folder, title, filters};
  {
    std::lock_guard<std::mutex> lock(impl_->record_mutex);
    impl_->file_dialogs.push_back(call);
  }
  return on_file_dialog ? on_file_dialog(call) : Text();
}

void SimRuntime::set_timer(intptr_t window_handle, const std::string& name, int32_t period_ms,
                           std::function<void()> procedure) {
  const int32_t window = window_of(window_handle);
  if (window != 0 && !model().window_exists(window)) return;
  std::lock_guard<std::mutex> lock(impl_->timer_mutex);
  Impl::Timer timer;
  timer.period = std::max(period_ms, 1);
  timer.next_fire = impl_->now.load() + timer.period;
  timer.generation = impl_->next_generation++;
  timer.procedure = std::make_shared<std::function<void()>>(std::move(procedure));
  impl_->timers[{window_handle, name}] = std::move(timer);
}

void SimRuntime::kill_timer(intptr_t window_handle, const std::string& name) {
  std::lock_guard<std::mutex> lock(impl_->timer_mutex);
  impl_->timers.erase({window_handle, name});
}

void SimRuntime::start_thread(std::function<void()> routine) {
  impl_->start_thread(std::move(routine));
}

void SimRuntime::pause_thread(int32_t milliseconds) {
  if (milliseconds <= 0 || impl_->shutting_down) return;
  if (Impl::Worker* w = impl_->current_worker()) {
    impl_->worker_sleep(w, milliseconds);
  } else if (impl_->on_ui_thread()) {
    impl_->advance(milliseconds);
  } else {
    fail("pause_thread() was called from a thread the runtime did not start");
  }
}

uint32_t SimRuntime::uptime_milliseconds() {
  return static_cast<uint32_t>(impl_->start_uptime + static_cast<uint64_t>(impl_->now.load()));
}

void SimRuntime::play_sound_data(const Bytes& wav) {
  impl_->record([&](uint64_t order, int64_t at) { impl_->sounds.push_back({at, wav, order}); });
}

void SimRuntime::play_mp3_files(int32_t count, const Text& path) {
  impl_->record([&](uint64_t order, int64_t at) {
    impl_->mp3s.push_back({at, path, count, order});
  });
}

void SimRuntime::stop_all_sound() {
  impl_->record([&](uint64_t order, int64_t at) { impl_->stop_alls.push_back({at, order}); });
}

void SimRuntime::set_monitor_power(intptr_t /*window_handle*/, bool off) {
  impl_->record([&](uint64_t order, int64_t at) { impl_->monitor.push_back({at, off, order}); });
}

void SimRuntime::open_in_shell(const Text& target, const Text& parameters) {
  std::lock_guard<std::mutex> lock(impl_->record_mutex);
  impl_->pages.push_back(parameters.empty() ? target : target + " " + parameters);
}

Text SimRuntime::program_directory() { return impl_->program_directory; }

}  // namespace platform::sim
