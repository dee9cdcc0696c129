// The settings text: finding sections and keys, writing a value through to the held file, reading a
// value, and telling real section headers.
#include <string.h>

#include <climits>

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
  bool by_index = false;
  if (lookup_index_enabled && SectionIndex::indexable(section)) {
    // The first search after a change reads the text once, which is what building the index
    // costs; a second search of the same text builds it.
    by_index = index_ready() || searched_generation_ == text_generation;
    searched_generation_ = text_generation;
  }
  header_pos = by_index ? current_section_index().find_bracketed(text_buffer.data, section, start)
                        : find_in_buffer(text_buffer, "[" + section + "]", start);
  cached_section = section;
  cached_header_pos = header_pos;
  cached_header_end = -1;
  cache_hit = 0;
  if (header_pos == -1) return Lookup::NOT_FOUND;
  if (!at_line_start(text_buffer, header_pos)) {
    start = header_pos + 1;
    return Lookup::NOT_AT_LINE_START;
  }
  header_end = header_pos + text_byte_count(section) + 1;  // "[" + section + "]" ends there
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
  if (!lookup_index_enabled) return search_key_line(key, header_end);
  const std::string& text = text_buffer.data;
  // The text is unchanged since a key was found; its line is checked all the same, as that costs
  // one comparison (made in place: a repeated lookup builds no pattern).
  auto still_there = [&](int32_t k0) {
    if (k0 == -1) return true;
    const size_t at = static_cast<size_t>(k0) - 1;
    return at + key.size() + 3 <= text.size() && text.compare(at, 2, CRLF) == 0 &&
           text.compare(at + 2, key.size(), key) == 0 && text[at + 2 + key.size()] == '=';
  };
  if (!key_positions_.current(text_generation, text.size(), header_end)) {
    key_positions_.lines.clear();
    key_positions_.line_break_keys = false;
    key_positions_.last_key.clear();
    key_positions_.last_line = -1;
    key_positions_.valid = true;
    key_positions_.generation = text_generation;
    key_positions_.length = text.size();
    key_positions_.header_end = header_end;
  } else if (key_positions_.last_line != -1 && key == key_positions_.last_key &&
             still_there(key_positions_.last_line)) {
    return key_positions_.last_line;
  } else if (auto known = key_positions_.lines.find(key); known != key_positions_.lines.end()) {
    if (still_there(known->second)) {
      if (known->second != -1) {
        key_positions_.last_key = key;
        key_positions_.last_line = known->second;
      }
      return known->second;
    }
  }
  const Text pattern = CRLF + key + "=";
  // A key line belongs to the section when its CR LF starts at or before the CR LF of the first
  // real header after the section's "]" (a line starting right there is that header's own line,
  // which no real header lies above): the search need not go further, which spares a missing key
  // the search through every later section.
  const int32_t limit = section_key_limit(header_end);
  const size_t from = static_cast<size_t>(std::max(header_end, 1)) - 1;
  size_t end = text.size();
  if (limit != INT32_MAX) end = std::min(end, static_cast<size_t>(limit) - 1 + pattern.size());
  int32_t k0 = -1;
  if (from < end) {
    const void* hit = memmem(text.data() + from, end - from, pattern.data(), pattern.size());
    if (hit != nullptr) k0 = static_cast<int32_t>(static_cast<const char*>(hit) - text.data()) + 1;
  }
  // A key holding "=" matches into the value part of a line, which a change of a value may alter.
  if (key.find('=') == Text::npos) {
    key_positions_.lines[key] = k0;
    if (key.find_first_of("\r\n") != Text::npos) key_positions_.line_break_keys = true;
  }
  return k0;
}

int32_t SettingsStore::search_key_line(const Text& key, int32_t header_end) {
  int32_t k0 = find_in_buffer(text_buffer, CRLF + key + "=", header_end);
  if (k0 == -1) return -1;
  // A real header between the section's header and the key's line: the key is another section's.
  if (find_section_header_between(header_end + 1, k0 + 1) != -1) return -1;
  return k0;
}

bool SettingsStore::index_ready() const {
  return section_index_.current(text_generation, text_buffer.data.size());
}

const SectionIndex& SettingsStore::current_section_index() {
  if (!section_index_.current(text_generation, text_buffer.data.size())) {
    section_index_.build(text_buffer.data, text_generation);
  }
  return section_index_;
}

int32_t SettingsStore::section_key_limit(int32_t header_end) {
  const int32_t next = find_section_header_between(header_end + 1, INT32_MAX);
  return next == -1 ? INT32_MAX : next - 2;
}

namespace {

bool holds_line_or_bracket_bytes(std::string_view bytes) { return !SectionIndex::indexable(bytes); }

// The first CR LF + "[" at or after position `start` (from 1; 1 or less: from the beginning), as
// its CR's position; -1 when none. A "[" is rare in a settings text where every line begins with
// CR LF, so the scan goes from "[" to "[" and looks back at the two bytes before each.
int32_t find_line_opening_bracket(const std::string& text, int32_t start) {
  size_t at = static_cast<size_t>(std::max(start, 1)) + 1;  // the "[" of a match at `start`
  while (at < text.size()) {
    const void* hit = memchr(text.data() + at, '[', text.size() - at);
    if (hit == nullptr) break;
    at = static_cast<size_t>(static_cast<const char*>(hit) - text.data());
    if (text[at - 2] == '\r' && text[at - 1] == '\n') return static_cast<int32_t>(at) - 1;
    ++at;
  }
  return -1;
}

}  // namespace

void SettingsStore::shift_lookups(uint64_t before, size_t old_length, int32_t at, int32_t delta) {
  const size_t length = text_buffer.data.size();
  if (section_index_.current(before, old_length)) {
    section_index_.shift(at, delta, text_generation, length);
  }
  if (key_positions_.current(before, old_length, key_positions_.header_end)) {
    if (delta != 0) {
      for (auto& [key, k0] : key_positions_.lines) {
        if (k0 >= at) k0 += delta;
      }
      if (key_positions_.last_line >= at) key_positions_.last_line += delta;
      if (key_positions_.header_end >= at) key_positions_.header_end += delta;
    }
    key_positions_.generation = text_generation;
    key_positions_.length = length;
  }
}

bool SettingsStore::value_change_followable(std::string_view removed, std::string_view inserted) {
  return !holds_line_or_bracket_bytes(removed) && !holds_line_or_bracket_bytes(inserted);
}

void SettingsStore::follow_value_change(int32_t at, int32_t removed, int32_t inserted,
                                        bool followable) {
  const uint64_t before = text_generation++;
  if (!followable) return;
  const int32_t delta = inserted - removed;
  shift_lookups(before, text_buffer.data.size() - static_cast<size_t>(delta), at, delta);
}

void SettingsStore::follow_key_line_insert(int32_t at, const Text& key, char last_byte_before,
                                           int32_t header_end) {
  const uint64_t before = text_generation++;
  const auto added = static_cast<int32_t>(CRLF.size() + key.size() + 1);
  const size_t old_length = text_buffer.data.size() - static_cast<size_t>(added);
  // A line added at the text's end ends the old last line with CR LF: a line "[" ... "]" there
  // becomes a real header. It stands above the new line and below every key line found before,
  // and its "]" lies past each of those lines, so no key found or missing changes by it; and the
  // new line is below the section's header (no CR LF "[" follows that header, or the line would
  // have gone in there), so the header does not cut the new line off from its section.
  const bool at_end = static_cast<size_t>(at) == old_length + 1;
  if (holds_line_or_bracket_bytes(key) || key.find('=') != Text::npos) return;
  shift_lookups(before, old_length, at, added);
  if (at_end && last_byte_before == ']') follow_last_line_ended(old_length);
  if (key_positions_.current(text_generation, text_buffer.data.size(), key_positions_.header_end)) {
    // Of the keys without CR or LF, only the key's own search can now find a line differently
    // (a match through the new bytes must begin at their CR LF and end at their "="): in the
    // section it went into, the key was missing, so its search now finds the new line. A key
    // holding CR or LF may now match across the new line's ends, found where it was missing
    // ("a" CR LF "key" once the line "key=" follows a line "a"), or earlier than before.
    if (key_positions_.line_break_keys) {
      std::erase_if(key_positions_.lines, [](const auto& entry) {
        return entry.first.find_first_of("\r\n") != Text::npos;
      });
      key_positions_.line_break_keys = false;
    }
    if (key_positions_.header_end == header_end) {
      key_positions_.lines[key] = at;
    } else {
      key_positions_.lines.erase(key);
    }
    if (key_positions_.last_key == key ||
        key_positions_.last_key.find_first_of("\r\n") != Text::npos)
      key_positions_.last_line = -1;
  }
}

bool SettingsStore::may_follow_key_line_delete(int32_t from, int32_t count) const {
  const std::string& text = text_buffer.data;
  if (from < 1 || count < 2 || static_cast<size_t>(from - 1 + count) > text.size()) return false;
  // The line's CR LF goes with it. Past that, a byte that could end a name or a line would make
  // the text after the delete read differently.
  if (holds_line_or_bracket_bytes(std::string_view(text).substr(static_cast<size_t>(from) + 1,
                                                                static_cast<size_t>(count) - 2)))
    return false;
  // The last line deleted leaves the line above it without a CR LF behind: a header there
  // ("[" ... "]") is no real header any more.
  const bool at_end = static_cast<size_t>(from - 1 + count) == text.size();
  return !(at_end && from > 1 && text[static_cast<size_t>(from) - 2] == ']');
}

void SettingsStore::follow_key_line_delete(uint64_t before, int32_t from, int32_t count,
                                           const Text& key) {
  const size_t old_length = text_buffer.data.size() + static_cast<size_t>(count);
  if (key_positions_.current(before, old_length, key_positions_.header_end)) {
    // The deleted line was the found line of the keys found at it. A key holding CR or LF may
    // have matched across the line's ends, or match across the new join.
    const bool line_break_keys = key_positions_.line_break_keys;
    std::erase_if(key_positions_.lines, [&](const auto& entry) {
      return entry.second == from ||
             (line_break_keys && entry.first.find_first_of("\r\n") != Text::npos);
    });
    key_positions_.line_break_keys = false;
    if (key_positions_.last_line == from || key_positions_.last_key == key)
      key_positions_.last_line = -1;
    if (key_positions_.last_line != -1 &&
        key_positions_.last_key.find_first_of("\r\n") != Text::npos)
      key_positions_.last_line = -1;
  }
  shift_lookups(before, old_length, from, -count);
}

void SettingsStore::follow_section_append(const Text& section, int32_t header_pos,
                                          char last_byte_before) {
  const uint64_t before = text_generation++;
  const size_t old_length = static_cast<size_t>(header_pos) - 1 - (header_pos == 1 ? 0 : 2);
  // The new header line may hold a key pattern ("[k=..."): the keys are looked for again.
  key_positions_.valid = false;
  if (!SectionIndex::indexable(section)) return;
  if (section_index_.current(before, old_length)) {
    section_index_.add_last(text_buffer.data, header_pos, static_cast<uint32_t>(section.size()),
                            text_generation);
    if (last_byte_before == ']') follow_last_line_ended(old_length);
  }
}

void SettingsStore::follow_last_line_ended(size_t old_length) {
  const std::string& text = text_buffer.data;
  if (!section_index_.current(text_generation, text.size())) return;
  // Only the line after the old text's last CR LF can have become a real header: the one header
  // candidate it holds is a "[" right after that CR LF, and its first CR LF is the new one.
  // The old text's last CR LF, found from its LF (a LF at index 0 has no CR before it).
  size_t end = old_length, crlf = std::string::npos;
  while (crlf == std::string::npos && end > 1) {
    const void* lf = memrchr(text.data() + 1, '\n', end - 1);
    if (lf == nullptr) return;
    end = static_cast<size_t>(static_cast<const char*>(lf) - text.data());
    if (text[end - 1] == '\r') crlf = end - 1;
  }
  if (crlf == std::string::npos || text[crlf + 2] != '[') return;
  section_index_.add_last_real_header(static_cast<int32_t>(crlf) + 3,
                                      static_cast<int32_t>(old_length));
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
      const char last_byte = length == 0 ? '\0' : text_buffer.data.back();
      append_to_buffer(text_buffer, header);
      follow_section_append(section, length == 0 ? 1 : length + 3, last_byte);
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
      const bool followable = value_change_followable(
          std::string_view(text_buffer.data)
              .substr(static_cast<size_t>(v) - 1, static_cast<size_t>(old_count)),
          value);
      replace_buffer_bytes(text_buffer, v, old_count, value);
      follow_value_change(v, old_count, text_byte_count(value), followable);
      // The whole write (a new section, its key line and the value) reaches the file at once.
      return held_file_changed(v, old_count, text_byte_count(value)) ? RESULT_OK : RESULT_FAILED;
    }

    // The key is missing: its line goes in at the end of the section's last line, before the first
    // following line that begins with "[".
    int32_t q = find_line_opening_bracket(text_buffer.data, header_end);
    if (q == -1) q = byte_buffer_length(text_buffer) + 1;
    Text line = CRLF + key + "=";
    const char last_byte = text_buffer.data.empty() ? '\0' : text_buffer.data.back();
    insert_into_buffer(text_buffer, q, line);
    follow_key_line_insert(q, key, last_byte, header_end);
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
  if (from == -1) return -1;
  if (lookup_index_enabled && index_ready()) {
    // The first real header whose CR LF begins at or after `from` decides: when it lies past the
    // range, so does every later one.
    const SectionIndex::RealHeader* h = current_section_index().real_header_from(from);
    if (h == nullptr || h->open - 2 >= to || h->close > to) return -1;
    return h->open;
  }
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
