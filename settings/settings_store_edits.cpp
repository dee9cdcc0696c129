// Deleting and renaming sections and keys, and whole-text access. Each edit changes the buffer and,
// at the same offsets, the held file, so that the file stays byte for byte equal to the buffer.
// The edits enter the edit queue unless they are asked to run at once.
//
// Every change of the text here forgets the section cache: a delete or rename before (or of) the
// cached section moves or removes the header that the cache points to, and write_value and
// read_value must never work from such positions.
#include "platform/files.h"
#include "platform/ui_hooks.h"
#include "settings/settings_store.h"
#include "settings/text_lines.h"

namespace settings {

using namespace platform;

namespace {

// The start of the text's last line when that line is a section header ("[" ... "]") standing
// after the position `after`, else -1. Such a header has no CR LF behind its "]", so it is no real
// header; it still ends the section above it.
int32_t last_line_header_after(const ByteBuffer& text, int32_t after) {
  const std::string& data = text.data;
  size_t crlf = data.rfind(CRLF);
  if (crlf == std::string::npos) return -1;
  auto line_start = static_cast<int32_t>(crlf) + 3;
  if (line_start - 2 < after) return -1;
  if (static_cast<size_t>(line_start) + 1 > data.size()) return -1;  // empty last line
  if (data[static_cast<size_t>(line_start) - 1] != '[' || data.back() != ']') return -1;
  return line_start;
}

// The section lookup of the edits: always a search from the beginning of the text, never the
// cache; a match that is not at a line start is passed over. With `pump`, window events run before
// every search. Gives the position of the header's "[" or -1.
int32_t find_header_for_edit(const ByteBuffer& text, const Text& section, bool pump) {
  const Text header = "[" + section + "]";
  int32_t start = 1;
  while (true) {
    if (pump) pump_pending_events();
    int32_t p = find_in_buffer(text, header, start);
    if (p == -1) return -1;
    if (at_line_start(text, p)) return p;
    start = p + 1;
  }
}

}  // namespace

int32_t SettingsStore::delete_key_or_section(const Text& section, const Text& key, bool immediate) {
  if (!immediate) return enter_queue(OP_DELETE, {section, key});

  int32_t p = find_header_for_edit(text_buffer, section, false);
  if (p == -1) return RESULT_NO_SECTION;
  int32_t length = byte_buffer_length(text_buffer);

  // The section ends before the next real header. A header on the text's last line has no CR LF
  // behind it and so is no real header, but for a whole-section delete it is another section all
  // the same: it ends this one too, so that deleting this section never takes an empty last
  // section with it. A key delete keeps to the real headers: there such a last line is a key line
  // of the section, as reading and renaming find it.
  int32_t next = find_section_header_between(p, length);
  if (next == -1 && key.empty()) next = last_line_header_after(text_buffer, p);
  int32_t end = next == -1 ? length : next - 1;

  int32_t from = p;
  int32_t count = end - p + 1;
  if (!key.empty()) {
    int32_t k0 = find_in_buffer(text_buffer, CRLF + key + "=", p);
    if (k0 == -1) return RESULT_NO_KEY;
    int32_t c = find_in_buffer(text_buffer, CRLF, k0 + 2);
    if (c > end || (c == -1 && end != length)) return RESULT_NO_KEY;
    from = k0;
    count = (c == -1 ? length : c - 1) - k0 + 1;
  }

  const uint64_t before = text_generation;
  const bool line_of_a_key = !key.empty() && may_follow_key_line_delete(from, count);
  delete_from_buffer(text_buffer, from, count);
  forget_section_cache();
  if (line_of_a_key) follow_key_line_delete(before, from, count, key);
  return held_file_changed(from, count, 0) ? RESULT_OK : RESULT_FAILED;
}

int32_t SettingsStore::rename_section(const Text& section, const Text& new_name, bool immediate) {
  if (!immediate) return enter_queue(OP_RENAME_SECTION, {section, new_name});
  int32_t p = find_header_for_edit(text_buffer, section, true);
  if (p == -1) return RESULT_NO_SECTION;
  int32_t count = text_byte_count(section);
  replace_buffer_bytes(text_buffer, p + 1, count, new_name);
  forget_section_cache();
  return held_file_changed(p + 1, count, text_byte_count(new_name)) ? RESULT_OK : RESULT_FAILED;
}

int32_t SettingsStore::rename_key(const Text& section, const Text& key, const Text& new_key,
                                  bool immediate) {
  if (!immediate) return enter_queue(OP_RENAME_KEY, {section, key, new_key});
  int32_t p = find_header_for_edit(text_buffer, section, true);
  if (p == -1) return RESULT_NO_SECTION;
  int32_t e = p + text_byte_count("[" + section + "]") - 1;
  int32_t k0 = find_in_buffer(text_buffer, CRLF + key + "=", e);
  if (k0 == -1) return RESULT_NO_KEY;
  if (find_section_header_between(e + 1, k0 + 1) != -1) return RESULT_NO_KEY;
  int32_t k = k0 + 2;
  int32_t q = find_in_buffer(text_buffer, "=", k);
  replace_buffer_bytes(text_buffer, k, q - k, new_key);
  forget_section_cache();
  return held_file_changed(k, q - k, text_byte_count(new_key)) ? RESULT_OK : RESULT_FAILED;
}

Text SettingsStore::get_all_text() { return bytes_as_text(get_buffer_bytes(text_buffer)); }

void SettingsStore::set_all_text(const Text& text, bool append) {
  const int32_t old_length = byte_buffer_length(text_buffer);
  if (!append) clear_buffer(text_buffer);
  Bytes bytes = value_as_bytes(text);
  append_to_buffer(text_buffer, bytes);
  // Nothing to report to: a failure stays marked and the next edit writes the file again.
  if (append) {
    held_file_changed(old_length + 1, 0, text_byte_count(bytes));
  } else {
    held_file_changed(1, old_length, text_byte_count(bytes));
  }
  forget_section_cache();
}

void SettingsStore::set_wait_flag() { wait_flag = 1; }

}  // namespace settings
