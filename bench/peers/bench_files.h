// The generated settings files: sections of 100 keys, lines "key37=value_37" with CR LF between
// them and none after the last, as the store writes them. Plain ASCII, so every library reads the
// same names and values.
#pragma once

#include <cstdint>
#include <string>

namespace peers {

inline constexpr int64_t KEYS_PER_SECTION = 100;

struct SettingsFile {
  std::string path;
  int64_t keys = 0;
  int64_t sections = 0;
  uint64_t bytes = 0;
  std::string first_section, last_section;
  // The last key of each of those sections (the farthest a key search in it goes) and its value.
  std::string first_section_key, last_section_key;
  std::string first_section_value, last_section_value;
};

std::string section_name(int64_t index);
std::string key_name(int64_t index);
std::string value_text(int64_t index);

// Writes a file of `keys` keys in sections of KEYS_PER_SECTION (the last one may be shorter).
SettingsFile generate_sections_file(const std::string& path, int64_t keys);
// Writes one section "[only]" of `keys` keys whose values repeat every 1,000 keys.
SettingsFile generate_one_section_file(const std::string& path, int64_t keys);

// A new name for the same file (a hard link, or a copy where links are not possible): a library
// that caches what it parsed by file name sees a file it has never read.
void link_or_copy(const std::string& from, const std::string& to);
void copy_over(const std::string& from, const std::string& to);

}  // namespace peers
