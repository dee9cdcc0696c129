// Typed values (text, number, truth value, date-time) under the selected section, byte values in
// the "inibin" folder beside the settings file, and the registry storage mode.
#include "platform/files.h"
#include "platform/registry.h"
#include "settings/settings_store.h"

namespace settings {

using namespace platform;

namespace {

const Text& line_break_mark() {
  static const Text mark = gbk("┊*┊");
  return mark;
}

Text escape_line_breaks(const Text& text) {
  return replace_in_text(text, "\r\n", line_break_mark());
}

Text unescape_line_breaks(const Text& text) {
  return replace_in_text(text, line_break_mark(), "\r\n");
}

}  // namespace

bool SettingsStore::write_typed(const Text& key, const Text& value_text) {
  if (storage_mode == STORAGE_REGISTRY)
    return set_registry_text(REGISTRY_CLASSES_ROOT, registry_path + key, value_text);
  return write_value(current_section, key, value_text) == RESULT_OK;
}

Text SettingsStore::read_typed(const Text& key, const Text& default_text) {
  if (storage_mode == STORAGE_REGISTRY)
    return registry_text_value(REGISTRY_CLASSES_ROOT, registry_path + key, default_text);
  return read_value(current_section, key, default_text);
}

Text SettingsStore::byte_file_path(const Text& key) const {
  // A section or key holding a path separator would name a file outside the folder (or in a
  // folder below it); such a name is refused. Without separators no ".." component can arise.
  if (text_has_path_separator(current_section) || text_has_path_separator(key)) return Text();
  return directory_of(file_name) + PATH_SEPARATOR + "inibin" + PATH_SEPARATOR + current_section +
         "-" + key + ".ibn";
}

Bytes SettingsStore::read_bytes_value(const Text& key, const Bytes& default_bytes) {
  Text path = byte_file_path(key);
  if (path.empty()) return default_bytes;
  Bytes bytes = read_whole_file(path);
  return bytes.empty() ? default_bytes : bytes;
}

bool SettingsStore::write_bytes_value(const Text& key, const Bytes& bytes) {
  Text path = byte_file_path(key);
  if (path.empty()) return false;
  make_directory(directory_of(path));
  return write_whole_file(path, bytes);
}

bool SettingsStore::write_text(const Text& key, const Text& text) {
  return write_typed(key, escape_line_breaks(text));
}

Text SettingsStore::read_text(const Text& key, const Text& default_text) {
  return unescape_line_breaks(read_typed(key, escape_line_breaks(default_text)));
}

bool SettingsStore::write_number(const Text& key, double number) {
  return write_typed(key, value_as_text(number));
}

double SettingsStore::read_number(const Text& key, double default_number) {
  return text_as_double(read_typed(key, value_as_text(default_number)));
}

bool SettingsStore::write_bool(const Text& key, bool value) {
  return write_typed(key, value_as_text(value));
}

bool SettingsStore::read_bool(const Text& key, bool default_value) {
  return read_typed(key, value_as_text(default_value)) == value_as_text(true);
}

bool SettingsStore::read_bool_default_true(const Text& key, bool default_value) {
  return read_typed(key, value_as_text(default_value)) != value_as_text(false);
}

bool SettingsStore::write_time(const Text& key, DateTime value) {
  return write_typed(key, value_as_text(value));
}

DateTime SettingsStore::read_time(const Text& key, DateTime default_value) {
  return text_as_date_time(read_typed(key, value_as_text(default_value)));
}

}  // namespace settings
