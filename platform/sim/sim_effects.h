// The simulated runtime's record of effects: sounds, MP3 plays and stops, monitor commands, pages
// opened, the tray icon, focus and the dialogs shown. Written from any thread; read as copies.
#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

#include "platform/sim/sim_clock.h"
#include "platform/sim/sim_runtime.h"

namespace platform::sim {

class EffectsRecord {
 public:
  explicit EffectsRecord(const VirtualClock& clock) : clock_(clock) {}

  // Sounds, MP3 plays, stops and monitor commands are stamped with the virtual time and numbered
  // in one order across the four kinds.
  void add_sound(const Bytes& wav);
  void add_mp3_play(const Text& path, int32_t count);
  void add_stop();
  void add_monitor_command(bool off);
  void add_page(Text target);
  void show_tray(TrayIcon icon);
  void remove_tray_of(int32_t window);  // the tray icon goes with its window
  void add_focus();
  void add_message_box_ex(MessageBoxExCall call);
  void add_message_box(MessageBoxCall call);
  void add_file_dialog(FileDialogCall call);

  std::vector<SoundPlay> sounds() const { return copy(sounds_); }
  std::vector<Mp3Play> mp3_plays() const { return copy(mp3s_); }
  std::vector<StopAll> stops() const { return copy(stops_); }
  std::vector<MonitorCommand> monitor_commands() const { return copy(monitor_); }
  std::vector<Text> pages() const { return copy(pages_); }
  TrayIcon tray() const { return copy(tray_); }
  int32_t focus_count() const { return copy(focus_); }
  std::vector<MessageBoxExCall> message_boxes_ex() const { return copy(boxes_ex_); }
  std::vector<MessageBoxCall> message_boxes() const { return copy(boxes_); }
  std::vector<FileDialogCall> file_dialogs() const { return copy(file_dialogs_); }

 private:
  template <typename T>
  T copy(const T& field) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return field;
  }
  // With the lock held, calls add(order, time) with the next order number and the virtual time.
  template <typename F>
  void stamped(F&& add) {
    std::lock_guard<std::mutex> lock(mutex_);
    add(next_order_++, clock_.now());
  }

  const VirtualClock& clock_;
  mutable std::mutex mutex_;
  uint64_t next_order_ = 0;
  std::vector<SoundPlay> sounds_;
  std::vector<Mp3Play> mp3s_;
  std::vector<StopAll> stops_;
  std::vector<MonitorCommand> monitor_;
  std::vector<Text> pages_;
  TrayIcon tray_;
  int32_t focus_ = 0;
  std::vector<MessageBoxExCall> boxes_ex_;
  std::vector<MessageBoxCall> boxes_;
  std::vector<FileDialogCall> file_dialogs_;
};

}  // namespace platform::sim
