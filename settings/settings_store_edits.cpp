// Deleting and renaming sections and keys, and whole-text access. The edits enter the edit queue
// unless they are asked to run at once; their bodies are still to be built and report failure.
// Whoever changes the text here must call forget_section_cache(): the cached header positions may
// no longer hold the section's header afterwards.
#include "settings/settings_store.h"

namespace settings {

int32_t SettingsStore::delete_key_or_section(const Text& section, const Text& key, bool immediate) {
  if (!immediate) return enter_queue(OP_DELETE, {section, key});
  return RESULT_FAILED;
}

int32_t SettingsStore::rename_section(const Text& section, const Text& new_name, bool immediate) {
  if (!immediate) return enter_queue(OP_RENAME_SECTION, {section, new_name});
  return RESULT_FAILED;
}

int32_t SettingsStore::rename_key(const Text& section, const Text& key, const Text& new_key,
                                  bool immediate) {
  if (!immediate) return enter_queue(OP_RENAME_KEY, {section, key, new_key});
  return RESULT_FAILED;
}

Text SettingsStore::get_all_text() {
  return platform::bytes_as_text(platform::get_buffer_bytes(text_buffer));
}

void SettingsStore::set_all_text(const Text&, bool) {}

void SettingsStore::set_wait_flag() { wait_flag = 1; }

}  // namespace settings
