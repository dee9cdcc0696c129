// The real runtime: the component model drawn as Qt widgets in a skinned, frameless window, with
// the tray icon, sounds, monitor power, shell, dialogs, timers and workers.
//
// The model is the truth. Every write (from any thread) is announced by the model's observer while
// the model's lock is held, and posted from there to this object, so the widgets receive all writes
// in the order the model took them, on the UI thread. The user's own changes (typing, ticking a
// box, choosing an item, dragging, minimising) are written to the model first and then raised as
// the kit's events.
#pragma once

#include <QObject>
#include <QPointer>
#include <atomic>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/qt/kit/kit_component.h"
#include "platform/runtime.h"

class QEventLoop;
class QSystemTrayIcon;
class QTimer;
class QTranslator;
class QWidget;

namespace platform::qt {

class SkinWindow;
class SoundPlayer;

class QtRuntime : public QObject, public Runtime, private KitHost {
  Q_OBJECT
 public:
  // A QApplication must exist; the thread that makes the runtime is its UI thread.
  QtRuntime();
  ~QtRuntime() override;

  // --- Beyond the interface: shutdown, and what tests look at
  // From now on pause_thread returns at once and timers stop; the program calls it when the message
  // loop has ended.
  void begin_shutdown();
  // Waits up to `timeout_ms` for every worker to finish; true when none is left.
  bool wait_for_workers(int timeout_ms);
  int live_workers() const;
  SkinWindow* window_widget(int32_t window) const;
  QWidget* component_widget(ComponentAddress address) const;
  QSystemTrayIcon* tray_icon() const { return tray_; }
  SoundPlayer& sounds() { return *sounds_; }
  bool timer_running(const std::string& name) const;
  // Applies every write posted so far (tests; the message loop does this by itself).
  void flush_writes();

  // --- The runtime interface
  int32_t load_design_window(const WindowDesign& design,
                             std::vector<EventBinding> handlers) override;
  void close_design_window(int32_t window) override;
  void run_message_loop() override;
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
  struct ComponentEntry {
    Kind kind = Kind::window;
    QPointer<QWidget> widget;       // none for the skin frame and the standard kinds
    KitComponent* shown = nullptr;  // the same widget; only while `widget` lives
  };
  struct WindowEntry {
    QPointer<SkinWindow> widget;
    std::map<int32_t, ComponentEntry> components;
    bool geometry_pending = false;
  };
  struct TimerEntry {
    QTimer* timer = nullptr;
    intptr_t window_handle = 0;
    std::function<void()> procedure;
  };

  void on_model_write(ComponentAddress address, Prop prop, const Value& value);
  struct PendingWrite {
    ComponentAddress address;
    Prop prop;
    Value value;
    uint64_t sequence;
  };
  using WriteBatch = std::vector<PendingWrite>;
  void apply_writes(const std::shared_ptr<WriteBatch>& batch);
  void apply_write(ComponentAddress address, Prop prop, const Value& value, uint64_t sequence);
  void apply_window_property(int32_t window, WindowEntry& entry, Prop prop, const Value& value);
  void apply_component_write(ComponentAddress address, Prop prop, const Value& value);
  void apply_geometry(int32_t window);
  // Makes the widgets of the design's components, stacked in the design's order.
  void make_components(int32_t window, const WindowDesign& design);
  void refresh_component(ComponentAddress address);
  // What the kit's widgets ask of the runtime.
  Value model_value(ComponentAddress address, Prop prop) override;
  // The user changed something: write it to the model without sending it back to the widget.
  void user_write(ComponentAddress address, Prop prop, Value value) override;
  void user_event(ComponentAddress address, Event event, int32_t argument = 0) override;
  void request_close(int32_t window);
  void destroy_window(int32_t window);
  void sync_window_place(int32_t window);
  void centre_window(int32_t window);
  // Raises the open modal box (if any) above `owner`, which has just been raised or shown.
  void keep_modal_box_above(QWidget* owner);
  int32_t window_of_handle(intptr_t handle) const;
  int32_t get_int_of(ComponentAddress address, Prop prop);
  // Queues f on the UI thread behind everything posted before it, the model's writes included.
  template <typename F>
  void post(F&& f) {
    close_write_batch();
    QMetaObject::invokeMethod(this, std::forward<F>(f), Qt::QueuedConnection);
  }
  // Writes that come after this go into a batch of their own, queued after what is posted next.
  void close_write_batch();
  // Runs now on the UI thread, else queued there.
  template <typename F>
  void on_ui(F&& f) {
    if (on_ui_thread()) {
      f();
    } else {
      post(std::forward<F>(f));
    }
  }
  void put_up_tray_icon(int32_t window, const Bytes& icon, const Text& tip);
  void put_up_pending_tray_icon();
  // Whether the window is to be shown but is not on screen yet.
  bool waits_for_screen(int32_t window);

  // Runs on the UI thread and waits for the result (none once shutting down).
  template <typename R, typename F>
  R on_ui_blocking(F&& f) {
    if (on_ui_thread()) return f();
    if (shutting_down_) return R();
    R result{};
    close_write_batch();
    QMetaObject::invokeMethod(
        this, [&result, &f] { result = f(); }, Qt::BlockingQueuedConnection);
    return result;
  }

  std::map<int32_t, WindowEntry> windows_;
  std::map<std::string, TimerEntry> timers_;
  QSystemTrayIcon* tray_ = nullptr;
  int32_t tray_window_ = 0;
  // A tray icon asked for while its window was being made waits until the window is on screen.
  struct PendingTray {
    int32_t window;
    Bytes icon;
    Text tip;
  };
  std::optional<PendingTray> pending_tray_;
  std::unique_ptr<SoundPlayer> sounds_;
  std::unique_ptr<QTranslator> qt_texts_;
  QEventLoop* main_loop_ = nullptr;

  // Written under the model's lock (by its observer).
  uint64_t write_sequence_ = 0;
  // UI thread only: > 0 while a user change is being written; the last such write per property.
  int user_writing_ = 0;
  std::map<std::pair<ComponentAddress, Prop>, uint64_t> user_writes_;
  // The model's writes wait for the UI thread in batches, one queued call per batch: a tick writes
  // three properties. A batch takes writes until it is applied or something else is posted.
  std::mutex write_batch_mutex_;
  std::shared_ptr<WriteBatch> open_write_batch_;

  mutable std::mutex workers_mutex_;
  std::condition_variable workers_changed_;
  int live_workers_ = 0;
  std::atomic<bool> shutting_down_{false};
  std::mutex sleep_mutex_;
  std::condition_variable sleep_wakeup_;
};

}  // namespace platform::qt
