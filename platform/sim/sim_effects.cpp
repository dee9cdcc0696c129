/*
 * Appends each effect of the simulated runtime to its own list under the record's mutex. The four
 * timed kinds go through stamped, so the shared order number and the virtual time are taken under
 * the same lock as the push, and order numbers follow push order across all four lists. Pages,
 * dialogs and focus carry no stamp, and the tray holds only the latest icon.
 */
#include "platform/sim/sim_effects.h"

#include <utility>

namespace platform::sim {

void EffectsRecord::add_sound(const Bytes& wav) {
  stamped([&](uint64_t order, int64_t at) { sounds_.push_back({at, wav, order}); });
}

void EffectsRecord::add_mp3_play(const Text& path, int32_t count) {
  stamped([&](uint64_t order, int64_t at) { mp3s_.push_back({at, path, count, order}); });
}

void EffectsRecord::add_stop() {
  stamped([&](uint64_t order, int64_t at) { stops_.push_back({at, order}); });
}

void EffectsRecord::add_monitor_command(bool off) {
  stamped([&](uint64_t order, int64_t at) { monitor_.push_back({at, off, order}); });
}

void EffectsRecord::add_page(Text target) {
  std::lock_guard<std::mutex> lock(mutex_);
  pages_.push_back(std::move(target));
}

void EffectsRecord::show_tray(TrayIcon icon) {
  std::lock_guard<std::mutex> lock(mutex_);
  // A newer icon replaces any earlier one.
  tray_ = std::move(icon);
}

void EffectsRecord::remove_tray_of(int32_t window) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Only the shown icon of that very window is dropped: with the icon on window 2,
  // remove_tray_of(3) leaves it.
  if (tray_.shown && tray_.window == window) tray_ = TrayIcon();
}

void EffectsRecord::add_focus() {
  std::lock_guard<std::mutex> lock(mutex_);
  // Only a count is kept; which window took focus is not recorded.
  ++focus_;
}

void EffectsRecord::add_message_box_ex(MessageBoxExCall call) {
  std::lock_guard<std::mutex> lock(mutex_);
  boxes_ex_.push_back(std::move(call));
}

void EffectsRecord::add_message_box(MessageBoxCall call) {
  std::lock_guard<std::mutex> lock(mutex_);
  boxes_.push_back(std::move(call));
}

void EffectsRecord::add_file_dialog(FileDialogCall call) {
  std::lock_guard<std::mutex> lock(mutex_);
  file_dialogs_.push_back(std::move(call));
}

}  // namespace platform::sim
