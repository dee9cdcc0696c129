/*
 * Implements the simulated runtime: SimRuntime's public methods forward to Impl, which holds the
 * virtual clock, the timers, the event queue, the effects record and the workers. Virtual time
 * moves only in step, which runs the posted actions, ticks the clock by 1, fires due timers each
 * as an event, then wakes due workers. advance_to jumps over idle stretches to just before the
 * next due time, so that step does the work at that time. Model writes reach the test's observers
 * through on_write, and window numbers map to native handles offset by a base.
 */
#include "platform/sim/sim_runtime.h"

#include <algorithm>
#include <utility>

#include "platform/sim/sim_failure.h"
#include "platform/sim/sim_runtime_impl.h"

namespace platform::sim {
namespace {

// The virtual screen on which a restored window is centred.
constexpr int32_t SCREEN_WIDTH = 1920;
constexpr int32_t SCREEN_HEIGHT = 1080;

// Native handles are distinct from window numbers, so that mixing the two up shows in a test.
constexpr intptr_t HANDLE_BASE = 0x10000;
// Handles from HANDLE_BASE + 1 to HANDLE_BASE + HANDLE_SPAN - 1 name windows; anything else names
// none.
constexpr intptr_t HANDLE_SPAN = 0x10000;

// Window 3 gets handle 0x10003.
intptr_t handle_of(int32_t window) { return HANDLE_BASE + window; }

// The window a handle names, 0 when it names none.
int32_t window_of(intptr_t handle) {
  // A bare window number, such as 3, lies below the base and yields 0, as does the base itself.
  if (handle <= HANDLE_BASE || handle >= HANDLE_BASE + HANDLE_SPAN) return 0;
  return static_cast<int32_t>(handle - HANDLE_BASE);
}

}  // namespace

void SimRuntime::Impl::destroy_window(int32_t window) {
  // A window already destroyed is left alone, so a second destroy does nothing.
  if (!self.model().window_exists(window)) return;
  self.model().destroy_window(window);
  self.unbind_handlers(window);
  // Timers are keyed by handle, so the window's handle is needed to remove them.
  timers.kill_all_of(handle_of(window));
  effects.remove_tray_of(window);
}

void SimRuntime::Impl::fire_due_timers() {
  // Ends for each tick: a taken timer is marked running, and once finished it is next due at least
  // 1 ms later.
  while (const std::optional<TimerTable::DueTimer> due = timers.take_due()) {
    events.as_event([&] {
      // An empty procedure is skipped rather than called.
      if (*due->procedure) (*due->procedure)();
    });
    // Comes after as_event returns, so any closes the procedure asked for have already happened.
    timers.finished(due->generation);
  }
}

void SimRuntime::Impl::step() {
  // Posted actions run before the tick and see the clock as it was when they were posted.
  events.run_posted();
  clock.tick();
  fire_due_timers();
  workers.wake_due();
}

// The virtual time of the next thing a step would do (a posted action: now), to skip the steps in
// which nothing happens. Nothing can appear meanwhile: only the test's thread runs.
int64_t SimRuntime::Impl::next_due() {
  if (events.has_posted()) return clock.now();
  return std::min(timers.next_due(), workers.next_deadline());
}

void SimRuntime::Impl::advance_to(int64_t target) {
  // Stops early once the workers are stopping, even short of the target.
  while (clock.now() < target && !workers.stopping()) {
    const int64_t due = next_due();
    // Skips to one before the due time so step's tick lands on it: at now 10, with due 50 and
    // target 100, it skips to 49 and step ticks to 50. When nothing is due before the target, it
    // skips to target - 1.
    if (due > clock.now() + 1) clock.skip_to(std::min(due, target) - 1);
    step();
  }
}

void SimRuntime::Impl::advance(int64_t milliseconds) {
  if (!on_ui_thread()) fail("advance() was called off the test's (UI) thread");
  advance_to(clock.now() + milliseconds);
}

void SimRuntime::Impl::on_write(ComponentAddress address, Prop prop, const Value& value) {
  // Observers run on a copy, outside observer_mutex, so an observer may call add_write_observer
  // without blocking.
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

SimRuntime::SimRuntime(Text program_directory, uint32_t start_uptime)
    : impl_(std::make_unique<Impl>(*this, std::move(program_directory), start_uptime)) {
  Impl* impl = impl_.get();
  // The observer holds a raw Impl pointer; the destructor clears it before impl_ goes away.
  model().set_observer([impl](ComponentAddress address, Prop prop, const Value& value) {
    impl->on_write(address, prop, value);
  });
  install_runtime(this);
}

SimRuntime::~SimRuntime() {
  // Workers woken by the shutdown may still reach the runtime in use through the free functions.
  install_runtime(this);
  // Workers are shut down before the observer and the installed runtime are removed, so workers
  // still running see both.
  impl_->workers.shut_down();
  model().set_observer(nullptr);
  install_runtime(nullptr);
}

// --- Virtual clock -----------------------------------------------------------------------------

void SimRuntime::advance(int64_t milliseconds) { impl_->advance(milliseconds); }

int64_t SimRuntime::now() const { return impl_->clock.now(); }

bool SimRuntime::advance_until(const std::function<bool()>& condition, int64_t limit_ms) {
  if (!impl_->on_ui_thread()) fail("advance_until() was called off the test's (UI) thread");
  const int64_t target = impl_->clock.now() + limit_ms;
  for (;;) {
    // The condition is checked before each step, so one true at the start returns without moving
    // time.
    if (condition()) return true;
    // False when the limit is reached or the workers are stopping.
    if (impl_->clock.now() >= target || impl_->workers.stopping()) return false;
    impl_->step();
  }
}

void SimRuntime::set_stuck_worker_limit(std::chrono::milliseconds limit) {
  impl_->workers.set_stuck_limit(limit);
}

void SimRuntime::post(std::function<void()> user_action) {
  impl_->events.post(std::move(user_action));
}

void SimRuntime::add_write_observer(ComponentModel::Observer observer) {
  std::lock_guard<std::mutex> lock(impl_->observer_mutex);
  impl_->observers.push_back(std::move(observer));
}

// --- Records -----------------------------------------------------------------------------------

std::vector<SoundPlay> SimRuntime::sounds_played() const { return impl_->effects.sounds(); }
std::vector<Mp3Play> SimRuntime::mp3_plays() const { return impl_->effects.mp3_plays(); }
int32_t SimRuntime::stop_all_count() const {
  return static_cast<int32_t>(impl_->effects.stops().size());
}
std::vector<StopAll> SimRuntime::stops() const { return impl_->effects.stops(); }
std::vector<MonitorCommand> SimRuntime::monitor_commands() const {
  return impl_->effects.monitor_commands();
}
std::vector<Text> SimRuntime::pages_opened() const { return impl_->effects.pages(); }
TrayIcon SimRuntime::tray_icon() const { return impl_->effects.tray(); }
int32_t SimRuntime::focus_count() const { return impl_->effects.focus_count(); }
std::vector<MessageBoxExCall> SimRuntime::message_boxes_ex() const {
  return impl_->effects.message_boxes_ex();
}
std::vector<MessageBoxCall> SimRuntime::message_boxes() const {
  return impl_->effects.message_boxes();
}
std::vector<FileDialogCall> SimRuntime::file_dialogs() const {
  return impl_->effects.file_dialogs();
}

bool SimRuntime::timer_running(const std::string& name) const {
  return impl_->timers.running(name);
}

int32_t SimRuntime::live_workers() const { return impl_->workers.live_count(); }

bool SimRuntime::message_loop_would_end() const {
  const ComponentModel& m = const_cast<SimRuntime*>(this)->model();
  const std::set<int32_t> loaded = impl_->events.loaded_windows();
  // True when every window ever loaded is gone, and also when none was ever loaded.
  return std::none_of(loaded.begin(), loaded.end(),
                      [&m](int32_t window) { return m.window_exists(window); });
}

// --- The runtime interface ---------------------------------------------------------------------

int32_t SimRuntime::load_design_window(const WindowDesign& design,
                                       std::vector<EventBinding> handlers) {
  // 0 when the model refuses the design, and then nothing is noted or bound.
  if (!model().create_window(design)) return 0;
  impl_->events.note_loaded(design.number);
  bind_handlers(design.number, std::move(handlers));
  // Handlers are bound before the window is made visible and window_created is delivered, so they
  // receive both.
  model().set({design.number, 0}, Prop::visible, true);
  impl_->deliver({design.number, 0}, Event::window_created);
  return design.number;
}

void SimRuntime::close_design_window(int32_t window) { impl_->events.close_window(window); }

void SimRuntime::run_message_loop() {
  if (on_message_loop) on_message_loop();
}

intptr_t SimRuntime::native_window_handle(int32_t window) {
  // 0 for a window that does not exist.
  return model().window_exists(window) ? handle_of(window) : 0;
}

void SimRuntime::show_tray_icon(int32_t window, const Bytes& icon, const Text& tip) {
  if (!model().window_exists(window)) return;
  impl_->effects.show_tray(TrayIcon{true, window, icon, tip});
}

void SimRuntime::give_focus(int32_t /*window*/) { impl_->effects.add_focus(); }

void SimRuntime::pump_pending_events() {
  // Does nothing off the UI thread.
  if (impl_->on_ui_thread()) impl_->events.run_posted();
}

bool SimRuntime::on_ui_thread() const { return impl_->on_ui_thread(); }

void SimRuntime::set_timer(intptr_t window_handle, const std::string& name, int32_t period_ms,
                           std::function<void()> procedure) {
  const int32_t window = window_of(window_handle);
  // A handle naming a window that is gone is ignored. A handle naming no window is accepted as it
  // stands.
  if (window != 0 && !model().window_exists(window)) return;
  impl_->timers.set(window_handle, name, period_ms, std::move(procedure));
}

void SimRuntime::kill_timer(intptr_t window_handle, const std::string& name) {
  impl_->timers.kill(window_handle, name);
}

void SimRuntime::start_thread(std::function<void()> routine) {
  impl_->workers.start(std::move(routine));
}

void SimRuntime::pause_thread(int32_t milliseconds) {
  // A pause of 0 or less, or one during shutdown, returns at once.
  if (milliseconds <= 0 || impl_->workers.stopping()) return;
  if (impl_->workers.on_worker()) {
    impl_->workers.sleep(milliseconds);
  } else if (impl_->on_ui_thread()) {
    // On the UI thread, pausing moves virtual time and runs everything due meanwhile.
    impl_->advance(milliseconds);
  } else {
    fail("pause_thread() was called from a thread the runtime did not start");
  }
}

uint32_t SimRuntime::uptime_milliseconds() { return impl_->clock.uptime(); }

void SimRuntime::play_sound_data(const Bytes& wav) { impl_->effects.add_sound(wav); }

void SimRuntime::play_mp3_files(int32_t count, const Text& path) {
  impl_->effects.add_mp3_play(path, count);
}

void SimRuntime::stop_all_sound() { impl_->effects.add_stop(); }

void SimRuntime::set_monitor_power(intptr_t /*window_handle*/, bool off) {
  impl_->effects.add_monitor_command(off);
}

void SimRuntime::open_in_shell(const Text& target, const Text& parameters) {
  // Parameters are joined after one space: "a.html" with "x" is recorded as "a.html x".
  impl_->effects.add_page(parameters.empty() ? target : target + " " + parameters);
}

Text SimRuntime::program_directory() { return impl_->program_directory; }

}  // namespace platform::sim
