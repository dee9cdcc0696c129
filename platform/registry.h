// A small stand-in for the Windows registry: string values under a few roots, keys named by texts
// with "\" between levels, names compared without regard to ASCII case as the registry does. The
// values live in one file, "registry.txt", in the folder named by DUTY_PAUSE_REGISTRY_DIR, else in
// $XDG_CONFIG_HOME/duty_pause (or ~/.config/duty_pause).
#pragma once

#include <cstdint>

#include "platform/text.h"

namespace platform {

inline constexpr int32_t REGISTRY_CLASSES_ROOT = 1;  // HKEY_CLASSES_ROOT
inline constexpr int32_t REGISTRY_CURRENT_CONFIG = 2;
inline constexpr int32_t REGISTRY_CURRENT_USER = 3;
inline constexpr int32_t REGISTRY_LOCAL_MACHINE = 4;
inline constexpr int32_t REGISTRY_USERS = 5;

// The full name is split at its last "\": the key before it (created with its parents when
// writing), the value's name after it. True only when the value was written.
bool set_registry_text(int32_t root, const Text& full_name, const Text& text);
// The value's text, or the default when the key or the value is missing.
Text registry_text_value(int32_t root, const Text& full_name, const Text& default_text = Text());
// Removes a value; true when it existed.
bool delete_registry_value(int32_t root, const Text& full_name);
// The folder the stand-in keeps its file in (UTF-8, the platform's own name).
std::string registry_directory();

}  // namespace platform
