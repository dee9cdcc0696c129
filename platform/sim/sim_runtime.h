// The simulated runtime: the whole runtime interface on a virtual clock, for tests.
//
// The test's thread is the UI thread. Workers are real threads, but only one thread runs at a time:
// start_thread returns once the new worker has blocked in pause_thread or finished, and advance()
// wakes sleepers one by one, each time waiting until the woken worker blocks again or ends. So a
// whole 52-minute period runs in milliseconds and the same script always gives the same record.
//
// advance(ms) moves virtual time in 1 ms steps; at each step it fires the due timers on the calling
// thread, then wakes the workers whose sleep has ended (in order of their deadlines, then of their
// start). pause_thread on the UI thread (the settings panel's one-second wait, for instance) is
// itself an advance(). Everything a user does goes through the scripted-user calls below, which
// deliver the event at once on the calling thread, as the real message loop would.
//
// Details a test may rely on:
// - The runtime installs itself as the runtime in use (install_runtime) when it is made and removes
//   itself when it is destroyed.
// - Each step of advance() first runs the actions queued with post() (those queued before the step
//   began), then moves the clock by 1 ms, fires the due timers (in order of due time, then of
//   setting), then wakes the due sleepers. A timer does not fire again while its own procedure is
//   still running (a procedure that advances time); it fires once more when it returns, if due.
// - A timer's period is at least 1 ms. Timers belong to the window whose native_window_handle they
//   were set with and die with it; setting one on a destroyed window's handle does nothing. Any
//   other handle (0, say) makes a timer that belongs to no window.
// - Scripted-user calls, timer procedures, posted actions and window_created each count as an
//   event being handled: close_design_window waits for the outermost of them to return.
// - A worker that runs for 10 s of real time (set_stuck_worker_limit) without blocking in
//   pause_thread or finishing aborts the test with a message: it waits for something only the
//   test's thread could give, or loops without pausing. The same holds for workers still running
//   that long after destruction began.
// - advance() is for the test's thread only (aborts elsewhere); a worker's pause_thread sleeps in
//   virtual time; pause_thread from any other thread aborts. A worker's pump_pending_events does
//   nothing: events run on the test's thread only.
// - Writing a window's `placement` 1 restores it (placement 0) and centres it on a 1920 x 1080
//   screen from its width and height; `visible` and `always_on_top` are only kept.
// - Destroying a window (close_design_window, request_close) drops later writes to it (reads give
//   defaults), unbinds its handlers, kills its timers and removes its tray icon.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/runtime.h"

namespace platform::sim {

struct MessageBoxExCall {
  int32_t owner_window = 0;
  Text text;
  Bytes picture;
  Bytes icon;
  Text title;
  Bytes swatch;
  Text first_button;
  Text second_button;
};

struct MessageBoxCall {
  Text text;
  int32_t flags = 0;
  std::optional<Text> title;  // nullopt: left out (the box shows "信息：")
};

struct FileDialogCall {
  intptr_t owner = 0;
  Text initial_folder;
  Text title;
  std::vector<FileFilter> filters;
};

// One recorded effect, with the virtual time (ms since the runtime was made) it happened at.
// `order` numbers every recorded sound, MP3 play, stop and monitor command in the order they
// happened, across kinds (several can share one virtual millisecond).
struct SoundPlay {
  int64_t at = 0;
  Bytes data;  // the WAV bytes played
  uint64_t order = 0;
};
struct Mp3Play {
  int64_t at = 0;
  Text path;
  int32_t count = 0;
  uint64_t order = 0;
};
struct MonitorCommand {
  int64_t at = 0;
  bool off = false;
  uint64_t order = 0;
};
struct StopAll {
  int64_t at = 0;
  uint64_t order = 0;
};
struct TrayIcon {
  bool shown = false;
  int32_t window = 0;
  Bytes icon;
  Text tip;
};

class SimRuntime : public Runtime {
 public:
  // `program_directory` is what program_directory() answers (a test's temporary folder).
  // `start_uptime` is the uptime at virtual time 0 (to test the 32-bit wrap).
  explicit SimRuntime(Text program_directory, uint32_t start_uptime = 1'000'000);
  // Wakes every sleeping worker for good (pause_thread returns at once from then on, start_thread
  // starts nothing) and joins them.
  ~SimRuntime() override;

  // --- Virtual clock -----------------------------------------------------------------------------
  void advance(int64_t milliseconds);
  int64_t now() const;  // virtual ms since construction
  // Advances in 1 ms steps until `condition` holds (tested before each step) or `limit_ms` have
  // passed; true when it holds.
  bool advance_until(const std::function<bool()>& condition, int64_t limit_ms);
  // Queues a user action (any thread): it runs on the test's thread at the next
  // pump_pending_events there or at the start of the next advance step, whichever comes first.
  void post(std::function<void()> user_action);
  // Sees every component write that takes effect, on the writing thread, in order, while the
  // model's lock is held (do not wait for another thread in it). Use this rather than
  // model().set_observer, which the runtime itself needs.
  void add_write_observer(ComponentModel::Observer observer);
  // How long a worker may run in real time without blocking before the test aborts (10 s unless
  // set; a test of the abort itself sets it shorter).
  void set_stuck_worker_limit(std::chrono::milliseconds limit);

  // --- The scripted user (call from the test's thread) -------------------------------------------
  void click(ComponentAddress address);  // a ChoiceboxEx flips `checked` first
  void right_click(ComponentAddress address);
  void hover_in(ComponentAddress address);
  void hover_out(ComponentAddress address);
  // Sets an edit box's content as the user's typing would and raises content_changed once.
  void edit(ComponentAddress address, const Text& content);
  // Appends each character (GBK-aware) with a content_changed after each, like keystrokes.
  void type_keys(ComponentAddress address, const Text& text);
  // Makes `item` current (1 = first) and raises item_chosen.
  void choose_item(ComponentAddress address, int32_t item);
  void tray_click(int32_t window, int32_t code);
  // The user closes the window: close_query, then the window is destroyed as soon as that handler
  // returns (even inside another event: the user's close does not wait like close_design_window).
  void request_close(int32_t window);
  // The user minimises the window (placement reads 2).
  void minimise(int32_t window);

  // Answers for the dialogs. Each may itself advance time or act as the user while the box is open.
  // Defaults: the two-button box answers 2 (the second button), the plain box 1, the file dialog
  // "".
  std::function<int32_t(const MessageBoxExCall&)> on_message_box_ex;
  std::function<int32_t(const MessageBoxCall&)> on_message_box;
  std::function<Text(const FileDialogCall&)> on_file_dialog;
  // The test's part of the message loop: run_message_loop runs it (if set) on the calling thread
  // and then returns, so a test can drive a whole program entry (load the window, act as the user
  // until it quits, let the entry tidy up). Without it run_message_loop returns at once.
  std::function<void()> on_message_loop;

  // --- Recorded effects (copies; safe to read after advance/click return) ------------------------
  std::vector<SoundPlay> sounds_played() const;
  std::vector<Mp3Play> mp3_plays() const;
  int32_t stop_all_count() const;
  std::vector<StopAll> stops() const;
  std::vector<MonitorCommand> monitor_commands() const;
  std::vector<Text> pages_opened()
      const;  // open_in_shell targets (parameters appended after a space)
  TrayIcon tray_icon() const;
  int32_t focus_count() const;
  std::vector<MessageBoxExCall> message_boxes_ex() const;
  std::vector<MessageBoxCall> message_boxes() const;
  std::vector<FileDialogCall> file_dialogs() const;
  bool timer_running(const std::string& name) const;
  int32_t live_workers() const;         // workers started and not yet finished
  bool message_loop_would_end() const;  // no window is left

  // --- The runtime interface ---------------------------------------------------------------------
  int32_t load_design_window(const WindowDesign& design,
                             std::vector<EventBinding> handlers) override;
  void close_design_window(int32_t window) override;
  void run_message_loop() override;  // runs on_message_loop, then returns
  intptr_t native_window_handle(int32_t window) override;
  void show_tray_icon(int32_t window, const Bytes& icon, const Text& tip) override;
  void give_focus(int32_t window) override;
  void pump_pending_events() override;
  bool on_ui_thread() const override;
  int32_t exui_gaojixinxikuangEX_qitamingling(int32_t owner_window, const Text& text,
                                              const Bytes& picture, const Bytes& icon,
                                              const Text& title, const Bytes& swatch,
                                              const Text& first_button,
                                              const Text& second_button) override;
  int32_t show_message_box(const Text& text, int32_t flags,
                           const std::optional<Text>& title) override;
  Text open_file_dialog(intptr_t owner, const Text& initial_folder, const Text& title,
                        const std::vector<FileFilter>& filters) override;
  void set_timer(intptr_t window_handle, const std::string& name, int32_t period_ms,
                 std::function<void()> procedure) override;
  void kill_timer(intptr_t window_handle, const std::string& name) override;
  void start_thread(std::function<void()> routine) override;
  void pause_thread(int32_t milliseconds) override;
  uint32_t uptime_milliseconds() override;
  void play_sound_data(const Bytes& wav) override;
  void play_mp3_files(int32_t count, const Text& path) override;
  void stop_all_sound() override;
  void set_monitor_power(intptr_t window_handle, bool off) override;
  void open_in_shell(const Text& target, const Text& parameters) override;
  Text program_directory() override;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace platform::sim
