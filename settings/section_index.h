// Where the bracketed names and the real section headers of a settings text stand, found in one
// pass over the text, so that finding a section costs a hash probe instead of a search from the
// text's start, and a key search can stop at the section's end.
//
// The index answers only what it can answer exactly. A bracketed name is recorded at every "["
// whose first following byte among "[", "]", CR and LF is a "]": for a name that holds none of
// those four bytes, "[" + name + "]" stands exactly where the index recorded the name, whether or
// not at a line start. Any other name is looked up by the plain search.
//
// It also records the header lines as the line-by-line listings read the text (a line ends at LF
// alone, without the CR right before that LF; a header line begins with "[" and ends with "]"), so
// that those listings read only the lines they list.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace settings {

class SectionIndex {
 public:
  // A real header: a "[" right after CR LF whose line ends in "]" followed by CR LF.
  struct RealHeader {
    int32_t open;   // position of its "[" (from 1)
    int32_t close;  // position of the "]" that ends its line
  };
  // A header line of the line-by-line listings.
  struct HeaderLine {
    int32_t open;    // position of its "[" (from 1), the line's first byte
    int32_t length;  // the line's bytes, without its LF and the CR right before that LF
    uint32_t kept;   // where a copy of those bytes starts in header_text()
  };

  // Whether the index was built for (or kept right through the changes to) the text of this
  // generation and length.
  bool current(uint64_t generation, size_t length) const {
    return built_ && generation_ == generation && length_ == length;
  }
  void build(const std::string& text, uint64_t generation);
  void forget() { built_ = false; }
  // The text, now of the given generation and length, had bytes inserted or removed at position
  // `at` (from 1) that made or unmade no bracketed name, no real header and no header line, and
  // changed no header line's bytes (bytes holding none of "[", "]", CR and LF within a key line,
  // or a whole key line whose going leaves every other line as it was): positions at or after
  // `at` move by delta.
  void shift(int32_t at, int32_t delta, uint64_t generation, size_t length);
  // "[" + name + "]" now also stands at `position` of the text, after every recorded name; the
  // text is of the given generation. Only for an indexable name.
  void add_last(const std::string& text, int32_t position, uint32_t name_length,
                uint64_t generation);
  // The text's last line but one, "[" right after a CR LF up to the "]" at `close`, has just been
  // ended with CR LF by a line added after it: a real header now, after every recorded one.
  void add_last_real_header(int32_t open, int32_t close) { real_headers_.push_back({open, close}); }

  static bool indexable(std::string_view name) {
    // A byte at a time: names are short, and find_first_of makes a call per byte.
    for (char c : name) {
      if (c == '[' || c == ']' || c == '\r' || c == '\n') return false;
    }
    return true;
  }
  // The first position at or after `start` (from 1; 1 or less: from the beginning) where
  // "[" + name + "]" stands in the text (the one the index is current for); -1 when none. Only
  // for an indexable name.
  int32_t find_bracketed(const std::string& text, std::string_view name, int32_t start) const;
  // The first real header whose CR LF begins at or after position `from`; nullptr when none.
  const RealHeader* real_header_from(int64_t from) const;
  // Every header line, ascending.
  const std::vector<HeaderLine>& header_lines() const { return header_lines_; }
  // The header lines' bytes one after another, kept together so that listing the sections reads
  // a few hundred bytes, not a line from each page of the text. A change the index follows never
  // alters a header line (see shift), so the copies stay equal to the text's lines.
  std::string_view header_line(const HeaderLine& h) const {
    return std::string_view(header_text_).substr(h.kept, static_cast<size_t>(h.length));
  }
  // The first header line whose "[" stands after position `after`; header_lines().end() when none.
  std::vector<HeaderLine>::const_iterator header_line_after(int32_t after) const;
  // The "]" (position from 1) of the first recorded name whose "[" stands after position `after`,
  // whose "]" CR LF follows, and that is not `other`; -1 when none. Only for an indexable `other`.
  int32_t closed_name_after(const std::string& text, int32_t after, std::string_view other) const;

 private:
  static constexpr int32_t NO_NAME = -1;

  static uint32_t hash_of(std::string_view name);
  // The slot of the name's first occurrence, or the empty slot where it would go.
  size_t slot_of(const std::string& text, std::string_view name, uint32_t hash) const;
  void fill_table(const std::string& text);
  void insert(const std::string& text, int32_t occurrence);
  // The header line of `length` bytes whose "[" is at index `open` (from 0) of the text.
  void add_header_line(const char* base, size_t open, size_t length);

  bool built_ = false;
  uint64_t generation_ = 0;
  size_t length_ = 0;
  // A recorded name: where it stands (its first byte from 0, which is its "[" from 1), its length,
  // its hash, and the next occurrence of the same name (NO_NAME for none).
  struct Name {
    int32_t position;
    uint32_t length;
    uint32_t hash;
    int32_t next_same;
  };
  std::vector<Name> names_;  // ascending
  // Open addressing over the names: each slot holds a name's first and last occurrence.
  struct Slot {
    int32_t first, last;
  };
  std::vector<Slot> slots_;
  size_t used_slots_ = 0;
  // The last occurrence a search walked to, so that searches of one name from rising starts (one
  // per match that stands at no line start) walk its occurrences once.
  mutable int32_t walked_first_ = NO_NAME, walked_to_ = NO_NAME;
  std::vector<RealHeader> real_headers_;  // ascending
  std::vector<HeaderLine> header_lines_;  // ascending
  std::string header_text_;
};

// The key lines found so far in one section (the one whose "]" stands at header_end), for the text
// of one generation: a repeated lookup of a key costs a hash probe.
struct KeyPositions {
  bool valid = false;
  uint64_t generation = 0;
  size_t length = 0;
  int32_t header_end = -1;
  std::unordered_map<std::string, int32_t> lines;  // key -> its line's CR LF, -1 when missing
  bool line_break_keys = false;                    // whether a key of `lines` may hold CR or LF
  std::string last_key;  // the key looked up last, found at last_line (a repeated read)
  int32_t last_line = -1;

  bool current(uint64_t g, size_t n, int32_t end) const {
    return valid && generation == g && length == n && header_end == end;
  }
};

}  // namespace settings
