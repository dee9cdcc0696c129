// A fresh folder under /tmp for one test, and its removal with everything in it.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace test_support {

// Makes a new, empty folder /tmp/<prefix>_XXXXXX; gives its path, "" when it could not be made.
inline std::string make_temp_folder(const std::string& prefix) {
  std::string pattern = "/tmp/" + prefix + "_XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) return std::string();
  return pattern;
}

// Deletes the folder and all it holds; nothing when the path is "" or the folder is gone already.
inline void remove_temp_folder(const std::string& path) {
  if (path.empty()) return;
  std::error_code ignored;
  std::filesystem::remove_all(path, ignored);
}

}  // namespace test_support
