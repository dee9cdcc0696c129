// A fresh folder under /tmp for one test, its removal with everything in it, and the files in it
// read and written with the standard library, past the file layer under test.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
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

// The file's bytes as they are on disk now; "" when it cannot be read. The path is the system's
// own (UTF-8 on Linux).
inline std::string read_disk_file(const std::string& native_path) {
  std::ifstream in(native_path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Makes the bytes the whole file; false when that failed.
inline bool write_disk_file(const std::string& native_path, std::string_view bytes) {
  std::ofstream out(native_path, std::ios::binary);
  out << bytes;
  out.close();
  return !out.fail();
}

}  // namespace test_support
