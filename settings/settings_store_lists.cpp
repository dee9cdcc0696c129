// Listing sections and keys, and saving the whole text under a name. The first two listings search
// the buffer; the two filtered listings read the text line by line.
//
// Window events run between the steps of every listing, so an event handler may change the text
// meanwhile: positions are therefore never kept as pointers into the buffer across a pump.
//
// Where no event handler can run (no pump hook installed, so every pump does nothing and the text
// cannot change during the listing), the section index answers the listings of one section and of
// all sections, reading only the header lines and the chosen sections' lines. Where it cannot
// answer for sure, the listing walks the whole text as defined:
// - a pump hook is installed: a handler may change the text, or close the held file, at any pump,
//   and the rest of the listing must see that exactly where the walk would;
// - the index is switched off (lookup_index_enabled);
// - list_keys with no section filter at all (every key of every section: linear anyway);
// - list_keys with a section name holding "[", "]", CR or LF (the index records no such name);
// - list_keys_with_value with no section, or with a section name holding one of those bytes.
// list_sections_with_key always walks. The index answers only for the text as it stands: after a
// change it could not follow (any edit other than write_value, or a write that made or unmade a
// name, a header or a header line) it is built again before the listing reads it.
#include <string.h>

#include <algorithm>
#include <string_view>
#include <unordered_map>

#include "platform/files.h"
#include "platform/gbk.h"
#include "platform/ui_hooks.h"
#include "settings/settings_store.h"
#include "settings/text_between.h"  // find_text_from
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

// The line source of the filtered listings: the text itself when a file is held (it equals the
// file byte for byte, so an edit that an event handler makes during the listing shows in the rest
// of the listing as it would in the file), else a copy of the text made when the listing starts,
// which no edit reaches. A line runs up to the next LF, without the LF and a CR right before it;
// the last line ends with the text, and a CR LF at the very end gives no further line. Every other
// byte belongs to the line, a zero byte and 0x1A included, so a listing always comes to the end.
class LineSource {
 public:
  LineSource(const std::string& text, const int32_t& held_file)
      : text_(&text), held_file_(held_file), file_(held_file) {
    if (file_ != 0) return;
    copy_ = text;
    text_ = &copy_;
  }

  // Lets window events run, then gives the next line (valid until the next call); false at the
  // end of the text.
  bool next(std::string_view& line) {
    if (offset_ >= text_->size()) return false;
    pump_pending_events();
    // A handler that let go of the held file ends the listing: the file can be read no further.
    if (file_ != 0 && held_file_ != file_) return false;
    const std::string& text = *text_;
    if (offset_ >= text.size()) return false;
    const char* base = text.data();
    const void* lf = memchr(base + offset_, '\n', text.size() - offset_);
    size_t end =
        lf == nullptr ? text.size() : static_cast<size_t>(static_cast<const char*>(lf) - base);
    line = std::string_view(base + offset_, end - offset_);
    offset_ = lf == nullptr ? end : end + 1;
    if (lf != nullptr && !line.empty() && line.back() == '\r') line.remove_suffix(1);
    return true;
  }

 private:
  const std::string* text_;
  const int32_t& held_file_;
  int32_t file_;
  std::string copy_;
  size_t offset_ = 0;
};

// Whether the character at index i (from 0) of the text is double-byte, as gbk_char_length
// tells; the plain bytes below 0x81 are decided here without a call.
size_t char_length(std::string_view text, size_t i) {
  return static_cast<unsigned char>(text[i]) < 0x81 ? 1 : gbk_char_length(text, i);
}

// The name of a header line as text_between(line, "[", "]") takes it: the bytes after the "[" up
// to the first "]" that starts a character (a trail byte 0x5D of a double-byte character is none);
// empty when there is no such "]".
Text header_line_name(std::string_view line) {
  for (size_t i = 1; i < line.size(); i += char_length(line, i)) {
    if (line[i] == ']') return Text(line.substr(1, i - 1));
  }
  return Text();
}

// The key of a line as text_between(line, "", "=") takes it: the bytes before the first "=" that
// starts a character, which is the first "=" of all (0x3D is never the trail byte of a double-byte
// character); empty when there is none.
std::string_view key_of_line(std::string_view line) {
  const size_t equals = line.find('=');
  return equals == std::string_view::npos ? std::string_view() : line.substr(0, equals);
}

// The first occurrence of `what` starting at index `from` or later and before index `before`;
// NONE when none.
size_t find_before(const std::string& text, std::string_view what, size_t from, size_t before) {
  if (what.empty() || before <= from) return NONE;
  const size_t end = before == NONE ? text.size() : std::min(text.size(), before - 1 + what.size());
  if (from >= end || end - from < what.size()) return NONE;
  const void* hit = memmem(text.data() + from, end - from, what.data(), what.size());
  return hit == nullptr ? NONE : static_cast<size_t>(static_cast<const char*>(hit) - text.data());
}

bool is_header_line(std::string_view line) {
  return line.size() >= 2 && line.front() == '[' && line.back() == ']';
}

bool contains(std::string_view text, const Text& what) {
  return find_text_from(Text(text), what) != -1;
}

// Tells, for the key lines met from the top of the text down, whether the nearest one-line
// bracket pair above names the section. Each step up takes the nearest line ending in "]" and the
// last "[" before that "]": the name between them counts when it equals the section byte for byte;
// a name holding a CR LF sends the walk on above that "]"; any other name ends the walk without
// counting. Window events run before each step.
//
// What the steps found is kept while the text stays the same, so that the next key line's walk
// starts from it: the walks of a whole listing then read the text about once, not once per key
// line back to its section's header.
class SectionWalk {
 public:
  SectionWalk(const ByteBuffer& buffer, const uint64_t& generation, const Text& section)
      : buffer_(buffer), generation_(generation), section_(section) {}

  // For the key line that starts at index line_start.
  bool counts(size_t line_start) {
    size_t end = line_start + 1;  // the "]" CR LF must lie wholly before index end
    bool first = true;
    while (true) {
      pump_pending_events();
      keep_or_forget();
      const std::string& text = buffer_.data;
      size_t r = first ? first_closing_before(end) : closing_below(end);
      first = false;
      if (r == NONE) return false;
      size_t b = open_before(r);
      if (b == NONE) {
        end = r;
        continue;
      }
      std::string_view name(text.data() + b + 1, r - b - 1);
      if (name == section_) return true;
      if (!crlf_within(b, r)) return false;
      end = r;
    }
  }

 private:
  // Everything kept describes the text of one generation and length.
  void keep_or_forget() {
    if (kept_generation_ == generation_ && kept_length_ == buffer_.data.size()) return;
    kept_generation_ = generation_;
    kept_length_ = buffer_.data.size();
    closing_end_ = 0;
    closing_at_ = NONE;
    below_.clear();
    open_hi_ = 0;
    open_at_ = NONE;
    crlf_from_ = NONE;
  }

  // The last "]" CR LF wholly before index end, for the first step of a walk. The key lines come
  // in order, so only the bytes since the previous key line's end are searched.
  size_t first_closing_before(size_t end) {
    const std::string& text = buffer_.data;
    size_t found;
    if (end >= closing_end_) {
      found = last_within(text, CLOSING_LINE_END, closing_end_ < 2 ? 0 : closing_end_ - 2, end);
      if (found == NONE) found = closing_at_;
    } else if (closing_at_ == NONE || closing_at_ + CLOSING_LINE_END.size() <= end) {
      found = closing_at_;
    } else {
      found = last_within(text, CLOSING_LINE_END, 0, end);
    }
    closing_end_ = end;
    closing_at_ = found;
    return found;
  }

  // The last "]" CR LF wholly before the "]" at index r: the step further up.
  size_t closing_below(size_t r) {
    auto known = below_.find(r);
    if (known != below_.end()) return known->second;
    size_t found = last_within(buffer_.data, CLOSING_LINE_END, 0, r);
    below_.emplace(r, found);
    return found;
  }

  // The last "[" before index r. No "[" lies between open_at_ and open_hi_.
  size_t open_before(size_t r) {
    const std::string& text = buffer_.data;
    size_t found;
    if (r <= open_hi_ && (open_at_ == NONE || r > open_at_)) {
      found = open_at_;
    } else if (r > open_hi_) {
      found = last_within(text, "[", open_hi_, r);
      if (found == NONE) found = open_at_;
    } else {
      found = last_within(text, "[", 0, r);
    }
    open_hi_ = r;
    open_at_ = found;
    return found;
  }

  // Whether a CR LF lies within the bytes after index b and before index r.
  bool crlf_within(size_t b, size_t r) {
    if (crlf_from_ != b) {
      crlf_from_ = b;
      crlf_at_ = buffer_.data.find(CRLF, b + 1);
    }
    return crlf_at_ != NONE && crlf_at_ + 2 <= r;
  }

  const ByteBuffer& buffer_;
  const uint64_t& generation_;
  const Text& section_;
  uint64_t kept_generation_ = 0;
  size_t kept_length_ = NONE;
  size_t closing_end_ = 0, closing_at_ = NONE;
  std::unordered_map<size_t, size_t> below_;
  size_t open_hi_ = 0, open_at_ = NONE;
  size_t crlf_from_ = NONE, crlf_at_ = NONE;
};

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
  SectionWalk walk(text_buffer, text_generation, section);
  // With the index, only the stretches of text where a key line can count are searched. A key
  // line counts only when the walk up from it meets "[" + section + "]" followed by CR LF before
  // it stops, and it stops at the first recorded bracketed name of another section followed by
  // CR LF (that name holds no CR LF, so the walk goes no further up). So every key line that
  // counts lies after such a header of the section and before the next such name: a stretch. Key
  // lines elsewhere are never looked at; within a stretch each is walked up as defined, since
  // other lines ending in "]" there may still decide it.
  const bool by_index =
      !section.empty() && SectionIndex::indexable(section) && listing_from_index_possible();
  // The stretch searched now: from index `search` to before index `stretch_end`.
  size_t search = 0, stretch_end = NONE;
  auto next_stretch = [&](size_t from) {
    const SectionIndex& index = current_section_index();
    const std::string& text = text_buffer.data;
    for (int32_t start = static_cast<int32_t>(from) + 1;;) {
      const int32_t p = index.find_bracketed(text, section, start);
      if (p == -1) return false;
      const size_t close = static_cast<size_t>(p) + section.size();  // the index of its "]"
      start = p + 1;
      if (close + 2 >= text.size() || text[close + 1] != '\r' || text[close + 2] != '\n') continue;
      const int32_t stop = index.closed_name_after(text, p, section);
      search = close;
      stretch_end = stop == -1 ? NONE : static_cast<size_t>(stop) - 1;
      return true;
    }
  };
  if (by_index && !next_stretch(0)) return 0;
  while (true) {
    pump_pending_events();
    size_t q;
    if (by_index) {
      q = find_before(text_buffer.data, pattern, search, stretch_end);
      if (q == NONE) {
        if (stretch_end == NONE || !next_stretch(stretch_end)) break;
        continue;
      }
    } else {
      int32_t found = find_in_buffer(text_buffer, pattern, static_cast<int32_t>(search) + 1);
      if (found == -1) break;
      q = static_cast<size_t>(found) - 1;
    }
    size_t crlf = last_within(text_buffer.data, CRLF, 0, q);
    size_t line_start = crlf == NONE ? 0 : crlf + 2;
    search = q + 1;
    if (!section.empty() && !walk.counts(line_start)) continue;
    const std::string& text = text_buffer.data;  // the walk may have let the text change
    if (line_start < text.size()) keys.push_back(text.substr(line_start, q - line_start));
  }
  return static_cast<int32_t>(keys.size());
}

bool SettingsStore::listing_from_index_possible() const {
  return lookup_index_enabled && !pump_hook_installed();
}

bool SettingsStore::list_sections_from_index(std::vector<Text>& names, const Text& must_contain,
                                             const Text& must_not_contain) {
  if (!listing_from_index_possible()) return false;
  const SectionIndex& index = current_section_index();
  for (const SectionIndex::HeaderLine& h : index.header_lines()) {
    std::string_view line = index.header_line(h);
    if (!must_contain.empty() && !contains(line, must_contain)) continue;
    if (!must_not_contain.empty() && contains(line, must_not_contain)) continue;
    names.push_back(header_line_name(line));
  }
  return true;
}

bool SettingsStore::list_keys_from_index(std::vector<Text>& keys, const Text& key_contains,
                                         const Text& key_excludes, const Text& section,
                                         const Text& section_contains,
                                         const Text& section_excludes) {
  if (section.empty() && section_contains.empty() && section_excludes.empty()) return false;
  if (!section.empty() && !SectionIndex::indexable(section)) return false;
  if (!listing_from_index_possible()) return false;
  const SectionIndex& index = current_section_index();
  const std::string& text = text_buffer.data;
  const auto& header_lines = index.header_lines();
  // The keys of the section whose header line starts at position `open`: its lines up to the next
  // header line (none of them is one).
  auto list_lines_below = [&](int32_t open, int32_t length) {
    std::string_view line(text.data() + open - 1, static_cast<size_t>(length));
    if (!section_contains.empty() && !contains(line, section_contains)) return;
    if (!section_excludes.empty() && contains(line, section_excludes)) return;
    auto next = index.header_line_after(open);
    const size_t end =
        next == header_lines.end() ? text.size() : static_cast<size_t>(next->open) - 1;
    const char* base = text.data();
    const void* header_lf = memchr(base + open - 1, '\n', end - (open - 1));
    if (header_lf == nullptr) return;  // the header line is the text's last
    for (size_t at = static_cast<size_t>(static_cast<const char*>(header_lf) - base) + 1;
         at < end;) {
      const void* lf = memchr(base + at, '\n', end - at);
      const size_t line_end =
          lf == nullptr ? end : static_cast<size_t>(static_cast<const char*>(lf) - base);
      std::string_view key_line(base + at, line_end - at);
      if (lf != nullptr && !key_line.empty() && key_line.back() == '\r') key_line.remove_suffix(1);
      at = lf == nullptr ? end : line_end + 1;
      std::string_view key = key_of_line(key_line);
      if (key.empty()) continue;
      if (!key_contains.empty() && !contains(key, key_contains)) continue;
      if (!key_excludes.empty() && contains(key, key_excludes)) continue;
      keys.emplace_back(key);
    }
  };
  if (section.empty()) {
    for (const SectionIndex::HeaderLine& h : header_lines) list_lines_below(h.open, h.length);
    return true;
  }
  // The header lines that equal "[" + section + "]": the section's bracketed name standing at a
  // line start with its line ending right after the "]".
  const auto length = static_cast<int32_t>(section.size() + 2);
  for (int32_t start = 1;;) {
    const int32_t p = index.find_bracketed(text, section, start);
    if (p == -1) break;
    start = p + 1;
    if (p > 1 && text[static_cast<size_t>(p) - 2] != '\n') continue;
    const size_t after = static_cast<size_t>(p - 1 + length);
    if (after < text.size() && text[after] != '\n' &&
        !(text[after] == '\r' && after + 1 < text.size() && text[after + 1] == '\n'))
      continue;
    list_lines_below(p, length);
  }
  return true;
}

bool SettingsStore::save_as(const Text& name) {
  return write_whole_file(name.empty() ? loaded_name : name, get_buffer_bytes(text_buffer));
}

int32_t SettingsStore::list_sections(std::vector<Text>& names, const Text& must_contain,
                                     const Text& must_not_contain) {
  names.clear();
  if (list_sections_from_index(names, must_contain, must_not_contain))
    return static_cast<int32_t>(names.size());
  LineSource source(text_buffer.data, held_file);
  std::string_view line;
  while (source.next(line)) {
    if (!is_header_line(line)) continue;
    if (!must_contain.empty() && !contains(line, must_contain)) continue;
    if (!must_not_contain.empty() && contains(line, must_not_contain)) continue;
    names.push_back(header_line_name(line));
  }
  return static_cast<int32_t>(names.size());
}

int32_t SettingsStore::list_keys(std::vector<Text>& keys, const Text& key_contains,
                                 const Text& key_excludes, const Text& section,
                                 const Text& section_contains, const Text& section_excludes) {
  keys.clear();
  if (list_keys_from_index(keys, key_contains, key_excludes, section, section_contains,
                           section_excludes))
    return static_cast<int32_t>(keys.size());
  LineSource source(text_buffer.data, held_file);
  const Text header = "[" + section + "]";
  std::string_view line;
  bool chosen = false;  // lines before the first header line are never listed
  while (source.next(line)) {
    if (is_header_line(line)) {
      chosen = (section.empty() || line == header) &&
               (section_contains.empty() || contains(line, section_contains)) &&
               (section_excludes.empty() || !contains(line, section_excludes));
      continue;
    }
    if (!chosen) continue;
    std::string_view key = key_of_line(line);
    if (key.empty()) continue;
    if (!key_contains.empty() && !contains(key, key_contains)) continue;
    if (!key_excludes.empty() && contains(key, key_excludes)) continue;
    keys.emplace_back(key);
  }
  return static_cast<int32_t>(keys.size());
}

}  // namespace settings
