// The settings text: finding sections and keys, writing a value through to the held file, reading a
// value, and telling real section headers.
#include "platform/files.h"
#include "platform/ui_hooks.h"
#include "settings/settings_store.h"
#include "settings/text_lines.h"

namespace settings {

using namespace platform;

SettingsStore::Lookup SettingsStore::find_section(const Text& section, int32_t& start,
                                                  int32_t& header_pos, int32_t& header_end) {
  if (cached_section == section && cached_header_pos != -1 && cached_header_end != -1) {
    header_pos = cached_header_pos;
    header_end = cached_header_end;
    cache_hit = 1;
    return Lookup::FOUND;
  }
  const Text header = "[" + section + "]";
  header_pos = find_in_buffer(text_buffer, header, start);
  cached_section = section;
  cached_header_pos = header_pos;
  cached_header_end = -1;
  cache_hit = 0;
  if (header_pos == -1) return Lookup::NOT_FOUND;
  if (!at_line_start(text_buffer, header_pos)) {
    start = header_pos + 1;
    return Lookup::NOT_AT_LINE_START;
  }
  header_end = header_pos + text_byte_count(header) - 1;
  cached_header_end = header_end;
  return Lookup::FOUND;
}

void SettingsStore::value_range(int32_t k0, const Text& key, int32_t& start, int32_t& count) {
  start = k0 + 2 + text_byte_count(key) + 1;
  const int32_t line_end = find_in_buffer(text_buffer, CRLF, start);
  const int32_t last = line_end == -1 ? byte_buffer_length(text_buffer) : line_end - 1;
  count = last - start + 1;
}

int32_t SettingsStore::find_key_line(const Text& key, int32_t header_end) {
  int32_t k0 = find_in_buffer(text_buffer, CRLF + key + "=", header_end);
  if (k0 == -1) return -1;
  // A real header between the section's header and the key's line: the key is another section's.
  if (find_section_header_between(header_end + 1, k0 + 1) != -1) return -1;
  return k0;
}

int32_t SettingsStore::write_value(const Text& section, const Text& key, const Text& value,
                                   bool immediate) {
  if (!immediate) return enter_queue(OP_WRITE, {section, key, value});
  int32_t start = 0;
  int32_t appends = 0;
  while (true) {
    pump_pending_events();
    int32_t header_pos = -1, header_end = -1;
    Lookup lookup = find_section(section, start, header_pos, header_end);
    if (lookup == Lookup::NOT_AT_LINE_START) continue;

    if (lookup == Lookup::NOT_FOUND) {
      // Append the section's header and look for it again from the old end.
      int32_t length = byte_buffer_length(text_buffer);
      start = length;
      Text header = (length == 0 ? Text() : CRLF) + "[" + section + "]";
      append_to_buffer(text_buffer, header);
      held_file_mark(length + 1, 0, text_byte_count(header));
      if (++appends <= 10) continue;
      held_file_sync();
      show_settings_message(gbk("配置模块出现意外，可能导致无法正常保存！详情请咨询澄枫。"), 48);
      show_message_box(bytes_as_text(get_buffer_bytes(text_buffer)), 0);
      return RESULT_FAILED;
    }

    int32_t k0 = find_key_line(key, header_end);
    if (k0 != -1) {
      int32_t v = 0, old_count = 0;
      value_range(k0, key, v, old_count);
      replace_buffer_bytes(text_buffer, v, old_count, value);
      // The whole write (a new section, its key line and the value) reaches the file at once.
      return held_file_changed(v, old_count, text_byte_count(value)) ? RESULT_OK : RESULT_FAILED;
    }

    // The key is missing: its line goes in at the end of the section's last line, before the first
    // following line that begins with "[".
    int32_t q = find_in_buffer(text_buffer, CRLF + "[", header_end);
    if (q == -1) q = byte_buffer_length(text_buffer) + 1;
    Text line = CRLF + key + "=";
    insert_into_buffer(text_buffer, q, line);
    held_file_mark(q, 0, text_byte_count(line));
  }
}

Text SettingsStore::read_value(const Text& section, const Text& key, const Text& default_value,
                               bool empty_is_default) {
  int32_t start = 0;
  while (true) {
    pump_pending_events();
    int32_t header_pos = -1, header_end = -1;
    Lookup lookup = find_section(section, start, header_pos, header_end);
    if (lookup == Lookup::NOT_AT_LINE_START) continue;
    if (lookup == Lookup::NOT_FOUND) return default_value;
    int32_t k0 = find_key_line(key, header_end);
    if (k0 == -1) return default_value;
    int32_t v = 0, count = 0;
    value_range(k0, key, v, count);
    Bytes bytes = get_buffer_bytes(text_buffer, v, count);
    if (bytes.empty() && empty_is_default) return default_value;
    return bytes_as_text(bytes);
  }
}

int32_t SettingsStore::find_section_header_between(int32_t from, int32_t to) {
  int32_t a = from;
  while (a != -1) {
    a = find_in_buffer(text_buffer, CRLF + "[", a);
    if (a == -1 || a >= to) return -1;
    a += 2;
    int32_t c = find_in_buffer(text_buffer, "]" + CRLF, a);
    if (c > to) return -1;
    // No "]" CR LF after this "[" means none after any later one either.
    if (c == -1) return -1;
    int32_t line_break = find_in_buffer(text_buffer, CRLF, a);
    if (line_break == -1 || line_break + 1 > c) return a;
  }
  return -1;
}

}  // namespace settings
