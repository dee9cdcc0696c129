// Where the bracketed names and the real section headers of a settings text stand, found in one
// pass over the text, so that finding a section costs a hash probe instead of a search from the
// text's start, and a key search can stop at the section's end.
//
// The index answers only what it can answer exactly. A bracketed name is recorded at every "["
// whose first following byte among "[", "]", CR and LF is a "]": for a name that holds none of
// those four bytes, "[" + name + "]" stands exactly where the index recorded the name, whether or
// not at a line start. Any other name is looked up by the plain search.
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

  // Whether the index was built for (or kept right through the changes to) the text of this
  // generation and length.
  bool current(uint64_t generation, size_t length) const {
    return built_ && generation_ == generation && length_ == length;
  }
  void build(const std::string& text, uint64_t generation);
  void forget() { built_ = false; }
  // The text, now of the given generation and length, had bytes inserted or removed at position
  // `at` (from 1), none of which was or is "[", "]", CR or LF, and no line became a header:
  // positions at or after `at` move by delta.
  void shift(int32_t at, int32_t delta, uint64_t generation, size_t length);
  // "[" + name + "]" now also stands at `position`, after every recorded name; the text is of the
  // given generation and length. Only for an indexable name.
  void add_last(const std::string& name, int32_t position, uint64_t generation, size_t length);

  static bool indexable(std::string_view name) {
    return name.find_first_of(SPECIAL) == std::string_view::npos;
  }
  // The first position at or after `start` (from 1; 1 or less: from the beginning) where
  // "[" + name + "]" stands; -1 when none. Only for an indexable name.
  int32_t find_bracketed(const std::string& name, int32_t start) const;
  // The first real header whose CR LF begins at or after position `from`; nullptr when none.
  const RealHeader* real_header_from(int64_t from) const;

 private:
  static constexpr std::string_view SPECIAL{"[]\r\n", 4};

  bool built_ = false;
  uint64_t generation_ = 0;
  size_t length_ = 0;
  std::vector<int32_t> positions_;  // every recorded name's "[", ascending
  // Per name, the indexes into positions_ of its occurrences, ascending.
  std::unordered_map<std::string, std::vector<uint32_t>> names_;
  std::vector<RealHeader> real_headers_;  // ascending
};

// The key lines found so far in one section (the one whose "]" stands at header_end), for the text
// of one generation: a repeated lookup of a key costs a hash probe.
struct KeyPositions {
  bool valid = false;
  uint64_t generation = 0;
  size_t length = 0;
  int32_t header_end = -1;
  std::unordered_map<std::string, int32_t> lines;  // key -> its line's CR LF, -1 when missing

  bool current(uint64_t g, size_t n, int32_t end) const {
    return valid && generation == g && length == n && header_end == end;
  }
};

}  // namespace settings
