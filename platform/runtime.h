// The window runtime: what the assistant (and, through platform/ui_hooks.h, the settings store)
// asks of the platform. Two implementations: platform/qt (the real window) and platform/sim (the
// test double with a virtual clock). The assistant reaches the one in use through the free
// functions at the end of this file, so the same code runs in both.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/component_model.h"
#include "platform/text.h"

namespace platform {

enum class Event : int32_t {
  clicked,            // a ChoiceboxEx has already flipped `checked`; an ImagebuttonEx has not
  right_button_down,  //
  mouse_entered,      //
  mouse_left,         //
  content_changed,    // an EditboxEx's content changed through the user
  item_chosen,        // a ComboboxEx item was chosen through the user
  window_created,     // window events (component 0): every component exists
  tray_clicked,  // argument: 1 left button up, 2 left double click, 3 right button up / menu key
  close_query,   // the user asks to close the window; no answer lets the close go ahead
};

// A handler gets the event's argument (the tray code; 0 for the other events).
using EventHandler = std::function<void(int32_t argument)>;

struct EventBinding {
  int32_t component = 0;  // 0: the window itself
  Event event = Event::clicked;
  EventHandler handler;
};

// One description/pattern pair of an open-file dialog's filter ("*.mp3", "*.mp3").
struct FileFilter {
  Text description;
  Text pattern;
};

// Message box flags, as the Windows message box takes them.
inline constexpr int32_t MB_ICONERROR = 16;
inline constexpr int32_t MB_ICONQUESTION = 32;
inline constexpr int32_t MB_ICONWARNING = 48;
inline constexpr int32_t MB_ICONINFORMATION = 64;
inline constexpr int32_t MB_SYSTEMMODAL = 4096;

class Runtime {
 public:
  Runtime();
  virtual ~Runtime();
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  ComponentModel& model() { return model_; }

  // --- Windows and events ------------------------------------------------------------------------
  // Builds the window from its design, shows it and runs its `window_created` handler before it
  // returns. Returns the window's number (the design's), 0 when it cannot be made.
  virtual int32_t load_design_window(const WindowDesign& design,
                                     std::vector<EventBinding> handlers) = 0;
  // Destroys the window once the event being handled has finished; raises no `close_query`.
  virtual void close_design_window(int32_t window) = 0;
  // Runs until no window is left.
  virtual void run_message_loop() = 0;
  virtual intptr_t native_window_handle(int32_t window) = 0;
  virtual void show_tray_icon(int32_t window, const Bytes& icon, const Text& tip) = 0;
  virtual void give_focus(int32_t window) = 0;
  // Runs the waiting events, handlers included; re-entrant. Does nothing off the UI thread.
  virtual void pump_pending_events() = 0;
  virtual bool on_ui_thread() const = 0;

  // --- The kit's commands ------------------------------------------------------------------------
  // Empties a combo box's list (no current item afterwards).
  void exui_qingkong_ComboboxEx(ComponentAddress combo);
  // Appends an item; returns its number (from 1). The current item does not change.
  int32_t exui_jiaruxiangmu_ComboboxEx(ComponentAddress combo, const Text& item);
  // Inserts a text at a byte offset (from 0) of the content; -1 (or past the end) appends.
  void exui_charuwenben_EditboxEx(ComponentAddress edit, int32_t position, const Text& text);
  // Selects `length` characters from byte offset `start` (from 0).
  void exui_zhixuanzhongxinxi_EditboxEx(ComponentAddress edit, int32_t start, int32_t length);
  // The modal skinned box: a text, a PNG picture, icon bytes, a title, a one-pixel PNG swatch as
  // its background and two buttons; returns the button pressed (1 first, 2 second, 0 closed
  // otherwise). Timers and other events keep running while it is open.
  virtual int32_t exui_gaojixinxikuangEX_qitamingling(int32_t owner_window, const Text& text,
                                                      const Bytes& picture, const Bytes& icon,
                                                      const Text& title, const Bytes& swatch,
                                                      const Text& first_button,
                                                      const Text& second_button) = 0;

  // --- Dialogs
  // Flags as MB_*. A title left out (nullopt) shows "信息："; a title given stands as it is, an
  // empty one too. Returns the button pressed (1 OK).
  virtual int32_t show_message_box(const Text& text, int32_t flags,
                                   const std::optional<Text>& title) = 0;
  // The open-file dialog; returns the chosen file's full path, "" when cancelled or failed. An
  // empty initial folder or title means none.
  virtual Text open_file_dialog(intptr_t owner, const Text& initial_folder, const Text& title,
                                const std::vector<FileFilter>& filters) = 0;

  // --- Timers, threads, clock --------------------------------------------------------------------
  // Named window timers: each name has one fixed id; setting a running timer restarts it. The
  // procedure runs on the UI thread.
  virtual void set_timer(intptr_t window_handle, const std::string& name, int32_t period_ms,
                         std::function<void()> procedure) = 0;
  virtual void kill_timer(intptr_t window_handle, const std::string& name) = 0;
  // Starts a detached worker. The runtime knows its workers: at exit it waits a bounded time for
  // them.
  virtual void start_thread(std::function<void()> routine) = 0;
  // The calling thread sleeps (on the UI thread too).
  virtual void pause_thread(int32_t milliseconds) = 0;
  // Milliseconds since the system started, 32 bits, wrapping.
  virtual uint32_t uptime_milliseconds() = 0;

  // --- Sound, monitor, shell, files --------------------------------------------------------------
  virtual void play_sound_data(const Bytes& wav) = 0;  // once, in the background
  // Stops any MP3 playing, then plays the file `count` times in a row in the background.
  virtual void play_mp3_files(int32_t count, const Text& path) = 0;
  virtual void stop_all_sound() = 0;
  virtual void set_monitor_power(intptr_t window_handle, bool off) = 0;
  virtual void open_in_shell(const Text& target, const Text& parameters) = 0;
  // The folder of the program file, without a final separator.
  virtual Text program_directory() = 0;

  // --- Exit --------------------------------------------------------------------------------------
  void register_exit_routine(std::function<void()> routine);
  // Runs the registered routines once, last registered first.
  void run_exit_routines();

 protected:
  // Runs the handler bound to (window, component, event), on the calling (UI) thread.
  void deliver_event(ComponentAddress address, Event event, int32_t argument = 0);
  void bind_handlers(int32_t window, std::vector<EventBinding> handlers);
  void unbind_handlers(int32_t window);

 private:
  ComponentModel model_;
  std::mutex handlers_mutex_;
  std::map<std::pair<ComponentAddress, Event>, EventHandler> handlers_;
  std::vector<std::function<void()>> exit_routines_;
};

// --- The runtime in use --------------------------------------------------------------------------
// Installing also routes platform::pump_pending_events and platform::show_message_box (ui_hooks.h)
// to it; installing nullptr removes it.
void install_runtime(Runtime* runtime);
Runtime& runtime();
// Whether a runtime is installed (runtime() may only be called then).
bool runtime_installed();

// Procedural access for the assistant.
Value get_component_property(ComponentAddress address, Prop prop);
void set_component_property(ComponentAddress address, Prop prop, Value value);
int32_t get_int(ComponentAddress address, Prop prop);
bool get_bool(ComponentAddress address, Prop prop);
Text get_text(ComponentAddress address, Prop prop);  // texts and byte sets

// How the kit steps through an edit box's content, a character at a time: a byte of 0x80 or above
// takes the next byte with it, any other byte stands alone. Gives the byte length of the character
// at byte offset `pos` (from 0).
size_t kit_char_length(const Text& text, size_t pos);

}  // namespace platform
