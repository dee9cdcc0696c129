/*
 * Writes the benchmark's generated settings files and reports, for each file, where its first and
 * last sections and their last keys lie, so callers can check what a library reads without parsing
 * the file themselves. The two generators build the whole text in memory, write it once through
 * write_file and fill a SettingsFile from the same index-to-name functions the text used.
 * link_or_copy and copy_over put the same bytes under another name.
 */
#include "bench_files.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace peers {

namespace fs = std::filesystem;

std::string section_name(int64_t index) { return "section_" + std::to_string(index); }
std::string key_name(int64_t index) { return "key" + std::to_string(index); }
std::string value_text(int64_t index) { return "value_" + std::to_string(index); }

namespace {

// The many-section files have lines of a program's settings, about 39 bytes with their CR LF
// (a 10,000-key file is some 390 KB).
std::string setting_key(int64_t index) { return "setting_key_" + std::to_string(index); }
std::string setting_value(int64_t index) {
  return "value_" + std::to_string(index) + " of the setting";
}

// The stream is binary so the CR LF written here reaches the file unchanged; a failed write throws
// rather than leaving a short file to be timed.
void write_file(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  if (!out.flush()) throw std::runtime_error("cannot write " + path);
}

}  // namespace

SettingsFile generate_sections_file(const std::string& path, int64_t keys) {
  SettingsFile file;
  file.path = path;
  file.keys = keys;
  // Sections are rounded up: 250 keys give 3 sections, the last holding 50.
  file.sections = (keys + KEYS_PER_SECTION - 1) / KEYS_PER_SECTION;
  std::string text;
  // Only a size guess, so the text is not reallocated on every line.
  text.reserve(static_cast<size_t>(keys) * 42 + static_cast<size_t>(file.sections) * 18);
  for (int64_t i = 0; i < keys; ++i) {
    if (i % KEYS_PER_SECTION == 0) {
      // A section header is preceded by CR LF except at the very start, and every key line begins
      // with one, so the file never ends in a line break.
      if (i) text += "\r\n";
      text += "[" + section_name(i / KEYS_PER_SECTION) + "]";
    }
    text += "\r\n" + setting_key(i) + "=" + setting_value(i);
  }
  write_file(path, text);
  file.bytes = text.size();
  file.first_section = section_name(0);
  file.last_section = section_name(file.sections - 1);
  // The first section's last key is index min(keys, 100) - 1: key 99 for 250 keys, key 49 for 50
  // keys.
  file.first_section_key = setting_key(std::min(keys, KEYS_PER_SECTION) - 1);
  file.first_section_value = setting_value(std::min(keys, KEYS_PER_SECTION) - 1);
  file.last_section_key = setting_key(keys - 1);
  file.last_section_value = setting_value(keys - 1);
  return file;
}

SettingsFile generate_one_section_file(const std::string& path, int64_t keys) {
  SettingsFile file;
  file.path = path;
  file.keys = keys;
  file.sections = 1;
  std::string text = "[only]";
  // Values repeat every 1,000 keys: key 1500 gets value_500.
  for (int64_t i = 0; i < keys; ++i) text += "\r\n" + key_name(i) + "=" + value_text(i % 1000);
  write_file(path, text);
  file.bytes = text.size();
  file.first_section = file.last_section = "only";
  file.first_section_key = key_name(keys - 1);
  file.first_section_value = value_text((keys - 1) % 1000);
  file.last_section_key = file.first_section_key;
  file.last_section_value = file.first_section_value;
  return file;
}

void link_or_copy(const std::string& from, const std::string& to) {
  std::error_code error;
  // The old file is removed first, with errors ignored, because a hard link cannot replace an
  // existing name.
  fs::remove(to, error);
  fs::create_hard_link(from, to, error);
  // Only when linking fails is the file copied; this copy throws on failure.
  if (error) fs::copy_file(from, to, fs::copy_options::overwrite_existing);
}

void copy_over(const std::string& from, const std::string& to) {
  fs::copy_file(from, to, fs::copy_options::overwrite_existing);
}

}  // namespace peers
