// Listing sections and keys, and saving the text under a name. Still to be built: each reports
// nothing found or failure.
#include "settings/settings_store.h"

namespace settings {

int32_t SettingsStore::list_sections_with_key(const Text&, std::vector<Text>&) { return 0; }

int32_t SettingsStore::list_keys_with_value(const Text&, std::vector<Text>&, const Text&) {
  return 0;
}

bool SettingsStore::save_as(const Text&) { return false; }

int32_t SettingsStore::list_sections(std::vector<Text>&, const Text&, const Text&) { return 0; }

int32_t SettingsStore::list_keys(std::vector<Text>&, const Text&, const Text&, const Text&,
                                 const Text&, const Text&) {
  return 0;
}

}  // namespace settings
