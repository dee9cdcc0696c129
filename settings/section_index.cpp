#include "settings/section_index.h"

#include <string.h>

#include <algorithm>

namespace settings {

void SectionIndex::build(const std::string& text, uint64_t generation) {
  positions_.clear();
  names_.clear();
  real_headers_.clear();
  const char* base = text.data();
  const size_t size = text.size();
  size_t at = 0;
  while (at < size) {
    const void* hit = memchr(base + at, '[', size - at);
    if (hit == nullptr) break;
    const size_t open = static_cast<size_t>(static_cast<const char*>(hit) - base);
    // The name runs to the first of the four bytes that no indexable name holds.
    size_t end = open + 1;
    while (end < size && base[end] != '[' && base[end] != ']' && base[end] != '\r' &&
           base[end] != '\n') {
      ++end;
    }
    if (end < size && base[end] == ']') {
      names_[std::string(base + open + 1, end - open - 1)].push_back(
          static_cast<uint32_t>(positions_.size()));
      positions_.push_back(static_cast<int32_t>(open + 1));
    }
    if (open >= 2 && base[open - 2] == '\r' && base[open - 1] == '\n') {
      // A line that begins with "[": a real header when its first CR LF follows a "]".
      const void* crlf = memmem(base + open, size - open, "\r\n", 2);
      if (crlf != nullptr) {
        const size_t cr = static_cast<size_t>(static_cast<const char*>(crlf) - base);
        if (base[cr - 1] == ']') {
          real_headers_.push_back({static_cast<int32_t>(open + 1), static_cast<int32_t>(cr)});
        }
        // No "[" before that CR LF can begin a line: go on from the "[" bytes within it all the
        // same, for their names.
      }
    }
    at = std::max(end, open + 1);
  }
  built_ = true;
  generation_ = generation;
  length_ = size;
}

void SectionIndex::shift(int32_t at, int32_t delta, uint64_t generation, size_t length) {
  auto later = std::lower_bound(positions_.begin(), positions_.end(), at);
  for (auto p = later; p != positions_.end(); ++p) *p += delta;
  auto header = std::lower_bound(real_headers_.begin(), real_headers_.end(), at,
                                 [](const RealHeader& h, int32_t a) { return h.open < a; });
  for (auto h = header; h != real_headers_.end(); ++h) {
    h->open += delta;
    h->close += delta;
  }
  generation_ = generation;
  length_ = length;
}

void SectionIndex::add_last(const std::string& name, int32_t position, uint64_t generation,
                            size_t length) {
  names_[name].push_back(static_cast<uint32_t>(positions_.size()));
  positions_.push_back(position);
  generation_ = generation;
  length_ = length;
}

int32_t SectionIndex::find_bracketed(const std::string& name, int32_t start) const {
  auto entry = names_.find(name);
  if (entry == names_.end()) return -1;
  const std::vector<uint32_t>& occurrences = entry->second;
  auto first = std::partition_point(occurrences.begin(), occurrences.end(),
                                    [&](uint32_t i) { return positions_[i] < start; });
  return first == occurrences.end() ? -1 : positions_[*first];
}

const SectionIndex::RealHeader* SectionIndex::real_header_from(int64_t from) const {
  // The CR LF stands two bytes before the "[".
  auto header = std::partition_point(real_headers_.begin(), real_headers_.end(),
                                     [&](const RealHeader& h) { return h.open - 2 < from; });
  return header == real_headers_.end() ? nullptr : &*header;
}

}  // namespace settings
