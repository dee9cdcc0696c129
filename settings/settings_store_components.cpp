// Saving and restoring a window's components and the per-kind savers and loaders. Still to be
// built: savers report false, loaders leave the component as it is.
#include "settings/settings_store.h"

namespace settings {

Text SettingsStore::save_or_restore_components(WindowAddress, bool, const Text&,
                                               std::optional<ComponentSearchHandle>,
                                               const std::vector<Text>&,
                                               const std::vector<NativeWindowHandle>&, bool, bool,
                                               bool, bool) {
  return Text();
}
Text SettingsStore::dump_check_list(ComponentAddress) { return Text(); }
bool SettingsStore::has_listed_parent(NativeWindowHandle, const std::vector<NativeWindowHandle>&) {
  return false;
}
bool SettingsStore::save_component_bool_by_property0(ComponentAddress) { return false; }
bool SettingsStore::load_component_bool_by_property0(ComponentAddress) { return false; }
bool SettingsStore::save_check_box(ComponentAddress) { return false; }
bool SettingsStore::load_check_box(ComponentAddress) { return false; }
bool SettingsStore::save_component_text(ComponentAddress, bool) { return false; }
void SettingsStore::load_component_text(ComponentAddress, bool) {}
void SettingsStore::save_check_list_box(ComponentAddress, bool) {}
void SettingsStore::load_check_list_box(ComponentAddress, bool) {}
bool SettingsStore::save_tree_list(ComponentAddress) { return false; }
void SettingsStore::load_tree_list(ComponentAddress) {}
bool SettingsStore::save_combo_list(ComponentAddress) { return false; }
void SettingsStore::load_combo_list(ComponentAddress) {}
void SettingsStore::save_list_box(ComponentAddress, bool) {}
void SettingsStore::load_list_box(ComponentAddress, bool) {}
bool SettingsStore::save_combo_selection(ComponentAddress) { return false; }
void SettingsStore::load_combo_selection(ComponentAddress) {}
bool SettingsStore::save_combo_text(ComponentAddress) { return false; }
void SettingsStore::load_combo_text(ComponentAddress) {}
bool SettingsStore::save_component_tag(ComponentAddress, bool) { return false; }
void SettingsStore::load_component_tag(ComponentAddress, bool) {}
bool SettingsStore::save_colour_picker(ComponentAddress) { return false; }
void SettingsStore::load_colour_picker(ComponentAddress) {}
bool SettingsStore::save_radio_button(ComponentAddress) { return false; }
bool SettingsStore::load_radio_button(ComponentAddress) { return false; }
void SettingsStore::save_window_size(WindowAddress, const Text&) {}
void SettingsStore::load_window_size(WindowAddress, const Text&) {}

}  // namespace settings
