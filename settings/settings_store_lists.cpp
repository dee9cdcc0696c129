// Listing sections and keys, and saving the whole text under a name. The first two listings search
// the buffer; the two filtered listings read the text line by line, from the held file when one is
// held, else from an in-memory copy of the buffer.
//
// Window events run between the steps of every listing, so an event handler may change the text
// meanwhile: positions are therefore never kept as pointers into the buffer across a pump.
#include <string.h>

#include <algorithm>
#include <string_view>

#include "platform/files.h"
#include "platform/ui_hooks.h"
#include "settings/settings_store.h"
#include "settings/text_between.h"
#include "settings/text_lines.h"

namespace settings {

using namespace platform;

namespace {

constexpr size_t NONE = std::string::npos;
const std::string CLOSING_LINE_END = "]\r\n";  // a line that ends in "]"

// Indexes below count from 0. The last occurrence of `what` that starts at `low` or later and ends
// before index `end`; NONE when there is none. Only that range is looked at.
size_t last_within(const std::string& text, std::string_view what, size_t low, size_t end) {
  end = std::min(end, text.size());
  if (what.empty() || low > end || end - low < what.size()) return NONE;
  // Backwards over the first byte with memrchr: the walks up a long section pass over megabytes.
  const char* base = text.data();
  size_t limit = end - what.size() + 1;  // candidates start in [low, limit)
  while (limit > low) {
    const void* hit = memrchr(base + low, what[0], limit - low);
    if (hit == nullptr) return NONE;
    size_t at = static_cast<size_t>(static_cast<const char*>(hit) - base);
    if (std::string_view(base + at, what.size()) == what) return at;
    limit = at;
  }
  return NONE;
}

// The name that the nearest one-line "[" ... "]" above a key line gives, for the key line whose
// CR LF stands at index `o`; nothing above index `low` is looked at. Empty optional: no name.
//
// The walk up takes the nearest line ending in "]" and the last "[" before it. When that "[" stands
// on an earlier line, the walk goes on above the "["; a "[" on the same line gives the name when it
// is at a line start, and ends the walk without a name otherwise. With a previous occurrence, the
// walk ends at it: a header above it belongs to the section already handled.
bool section_above(const std::string& text, size_t o, size_t low, Text& name) {
  size_t r = last_within(text, CLOSING_LINE_END, low, o + 2);
  while (r != NONE) {
    size_t b = last_within(text, "[", low, r);
    if (b == NONE) return false;
    if (text.find(CRLF, b) < r) {
      r = last_within(text, CLOSING_LINE_END, low, b + 1);
      continue;
    }
    if (!at_line_start(text, b)) return false;
    name = text.substr(b + 1, r - b - 1);
    return true;
  }
  return false;
}

// One line of an open file, read from byte offset `offset` (which moves past the line): the bytes
// up to the next LF, without the LF and a CR right before it; the last line ends with the data, so
// a CR LF at the very end gives no further line. Every other byte belongs to the line, a zero byte
// and 0x1A included, so a listing always moves on and comes to the end of the text. False at the
// end of the data, and when the file cannot be read any further.
//
// The offset is the listing's own: an edit that a handler makes during the listing sets the file's
// position elsewhere, and the listing must still go on from the line after the one it read.
bool read_line_at(int32_t file, int64_t& offset, Text& line) {
  line.clear();
  const int64_t length = open_file_length(file);
  if (length < 0 || offset >= length || !set_file_position(file, offset)) return false;
  line = read_line_from_file(file);
  const int64_t next = file_position(file);
  if (next <= offset) {  // a read error or a file cut short meanwhile: stop here
    offset = length;
    return false;
  }
  offset = next;
  return true;
}

// The line source of the filtered listings: the held file, or a new in-memory file holding the
// buffer, closed again when the listing ends.
class LineSource {
 public:
  LineSource(int32_t held_file, const ByteBuffer& text) : file_(held_file) {
    if (file_ != 0) return;
    file_ = open_text_as_file();
    owned_ = true;
    set_file_position_start(file_);
    write_bytes_at_position(file_, text.data);
  }
  ~LineSource() {
    if (owned_ && file_ != 0) close_open_file(file_);
  }
  LineSource(const LineSource&) = delete;
  LineSource& operator=(const LineSource&) = delete;

  // Lets window events run, then reads the next line; false at the end of the data.
  bool next(Text& line) {
    int64_t length = open_file_length(file_);
    if (length < 0 || offset_ >= length) return false;
    pump_pending_events();
    return read_line_at(file_, offset_, line);
  }

 private:
  int32_t file_;
  bool owned_ = false;
  int64_t offset_ = 0;
};

bool is_header_line(const Text& line) {
  return line.size() >= 2 && line.front() == '[' && line.back() == ']';
}

bool contains(const Text& text, const Text& what) { return find_text_from(text, what) != -1; }

// Whether the key line starting at index `line_start` lies below the header of `section`: the
// nearest line above it that ends in "]", with the last "[" before that "]", must name the section.
// A "[" on an earlier line sends the walk further up; no line-start test is made. Window events run
// before each step up.
bool key_line_in_section(const ByteBuffer& buffer, size_t line_start, const Text& section) {
  size_t end = line_start + 1;
  while (true) {
    pump_pending_events();
    const std::string& text = buffer.data;
    size_t r = last_within(text, CLOSING_LINE_END, 0, end);
    if (r == NONE) return false;
    size_t b = last_within(text, "[", 0, r);
    if (b == NONE) return false;  // no "[" above: no step further up finds one either
    size_t line_break = text.find(CRLF, b);
    if (line_break >= r) return std::string_view(text).substr(b + 1, r - b - 1) == section;
    // The "[" stands on an earlier line. Every "]" between that line and r pairs with the same "["
    // across a line break, so the next "]" that can give a name is the one ending the "["'s own
    // line.
    if (text[line_break - 1] == ']' && line_break - 1 > b) {
      return std::string_view(text).substr(b + 1, line_break - 2 - b) == section;
    }
    end = b;
  }
}

}  // namespace

int32_t SettingsStore::list_sections_with_key(const Text& key, std::vector<Text>& names) {
  names.clear();
  const Text pattern = CRLF + key + "=";
  size_t search = 0;
  size_t previous = NONE;
  while (true) {
    pump_pending_events();
    int32_t found = find_in_buffer(text_buffer, pattern, static_cast<int32_t>(search) + 1);
    if (found == -1) break;
    size_t o = static_cast<size_t>(found) - 1;
    const std::string& text = text_buffer.data;
    Text name;
    if (section_above(text, o, previous == NONE ? 0 : previous + 1, name)) names.push_back(name);
    previous = o;
    search = o + 1;
  }
  return static_cast<int32_t>(names.size());
}

int32_t SettingsStore::list_keys_with_value(const Text& value, std::vector<Text>& keys,
                                            const Text& section) {
  keys.clear();
  // An empty value looks for keys whose value is empty, except on the text's last line.
  const Text pattern = "=" + (value.empty() ? CRLF : value);
  size_t search = 0;
  while (true) {
    pump_pending_events();
    int32_t found = find_in_buffer(text_buffer, pattern, static_cast<int32_t>(search) + 1);
    if (found == -1) break;
    size_t q = static_cast<size_t>(found) - 1;
    size_t crlf = last_within(text_buffer.data, CRLF, 0, q);
    size_t line_start = crlf == NONE ? 0 : crlf + 2;
    search = q + 1;
    if (!section.empty() && !key_line_in_section(text_buffer, line_start, section)) continue;
    const std::string& text = text_buffer.data;  // the walk may have let the text change
    if (line_start < text.size()) keys.push_back(text.substr(line_start, q - line_start));
  }
  return static_cast<int32_t>(keys.size());
}

bool SettingsStore::save_as(const Text& name) {
  return write_whole_file(name.empty() ? loaded_name : name, get_buffer_bytes(text_buffer));
}

int32_t SettingsStore::list_sections(std::vector<Text>& names, const Text& must_contain,
                                     const Text& must_not_contain) {
  names.clear();
  LineSource source(held_file, text_buffer);
  Text line;
  while (source.next(line)) {
    if (!is_header_line(line)) continue;
    if (!must_contain.empty() && !contains(line, must_contain)) continue;
    if (!must_not_contain.empty() && contains(line, must_not_contain)) continue;
    names.push_back(text_between(line, "[", "]"));
  }
  return static_cast<int32_t>(names.size());
}

int32_t SettingsStore::list_keys(std::vector<Text>& keys, const Text& key_contains,
                                 const Text& key_excludes, const Text& section,
                                 const Text& section_contains, const Text& section_excludes) {
  keys.clear();
  LineSource source(held_file, text_buffer);
  Text line;
  bool chosen = false;  // lines before the first header line are never listed
  while (source.next(line)) {
    if (is_header_line(line)) {
      chosen = (section.empty() || line == "[" + section + "]") &&
               (section_contains.empty() || contains(line, section_contains)) &&
               (section_excludes.empty() || !contains(line, section_excludes));
      continue;
    }
    if (!chosen) continue;
    Text key = text_between(line, Text(), "=");
    if (key.empty()) continue;
    if (!key_contains.empty() && !contains(key, key_contains)) continue;
    if (!key_excludes.empty() && contains(key, key_excludes)) continue;
    keys.push_back(key);
  }
  return static_cast<int32_t>(keys.size());
}

}  // namespace settings
