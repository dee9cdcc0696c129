#include "settings/section_index.h"

#include <string.h>

#include <algorithm>
#include <functional>

namespace settings {

namespace {

// The index of the first CR LF at or after index `from`; `size` when none. A header line is short:
// a search for the CR costs less than setting up a pattern search.
size_t first_crlf(const char* base, size_t size, size_t from) {
  while (from < size) {
    const void* cr = memchr(base + from, '\r', size - from);
    if (cr == nullptr) break;
    from = static_cast<size_t>(static_cast<const char*>(cr) - base);
    if (from + 1 < size && base[from + 1] == '\n') return from;
    ++from;
  }
  return size;
}

}  // namespace

uint32_t SectionIndex::hash_of(std::string_view name) {
  return static_cast<uint32_t>(std::hash<std::string_view>{}(name));
}

size_t SectionIndex::slot_of(const std::string& text, std::string_view name, uint32_t hash) const {
  const size_t mask = first_.size() - 1;
  for (size_t slot = hash & mask;; slot = (slot + 1) & mask) {
    const int32_t i = first_[slot];
    if (i == NO_NAME) return slot;
    if (hashes_[i] == hash && lengths_[i] == name.size() &&
        text.compare(static_cast<size_t>(positions_[i]), name.size(), name) == 0) {
      return slot;
    }
  }
}

void SectionIndex::insert(const std::string& text, int32_t occurrence) {
  std::string_view name(text.data() + positions_[occurrence], lengths_[occurrence]);
  const size_t slot = slot_of(text, name, hashes_[occurrence]);
  if (first_[slot] == NO_NAME) {
    first_[slot] = occurrence;
    ++used_slots_;
  } else {
    next_same_[last_[slot]] = occurrence;
  }
  last_[slot] = occurrence;
}

void SectionIndex::fill_table(const std::string& text) {
  size_t slots = 16;
  while (slots < positions_.size() * 2) slots *= 2;
  first_.assign(slots, NO_NAME);
  last_.assign(slots, NO_NAME);
  used_slots_ = 0;
  std::fill(next_same_.begin(), next_same_.end(), NO_NAME);
  for (size_t i = 0; i < positions_.size(); ++i) insert(text, static_cast<int32_t>(i));
}

void SectionIndex::build(const std::string& text, uint64_t generation) {
  positions_.clear();
  lengths_.clear();
  hashes_.clear();
  next_same_.clear();
  real_headers_.clear();
  header_lines_.clear();
  header_text_.clear();
  walked_first_ = NO_NAME;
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
      // Positions are kept as the name's first byte from 0, which is the "[" from 1.
      positions_.push_back(static_cast<int32_t>(open + 1));
      lengths_.push_back(static_cast<uint32_t>(end - open - 1));
      hashes_.push_back(hash_of(std::string_view(base + open + 1, end - open - 1)));
      next_same_.push_back(NO_NAME);
    }
    if (open == 0 || base[open - 1] == '\n') {
      // A line that begins with "[": a header line of the listings when it ends in "]". A CR
      // right before its LF is no part of it; the last line keeps every byte.
      const void* lf = memchr(base + open, '\n', size - open);
      size_t line_end =
          lf == nullptr ? size : static_cast<size_t>(static_cast<const char*>(lf) - base);
      if (lf != nullptr && line_end > open && base[line_end - 1] == '\r') --line_end;
      if (line_end - open >= 2 && base[line_end - 1] == ']') {
        header_lines_.push_back({static_cast<int32_t>(open + 1),
                                 static_cast<int32_t>(line_end - open),
                                 static_cast<uint32_t>(header_text_.size())});
        header_text_.append(base + open, line_end - open);
      }
    }
    if (open >= 2 && base[open - 2] == '\r' && base[open - 1] == '\n') {
      // A line that begins with "[": a real header when its first CR LF follows a "]".
      const size_t cr = first_crlf(base, size, open);
      if (cr != size && base[cr - 1] == ']') {
        real_headers_.push_back({static_cast<int32_t>(open + 1), static_cast<int32_t>(cr)});
      }
    }
    at = std::max(end, open + 1);
  }
  fill_table(text);
  built_ = true;
  generation_ = generation;
  length_ = size;
}

void SectionIndex::shift(int32_t at, int32_t delta, uint64_t generation, size_t length) {
  if (delta != 0) {
    auto later = std::lower_bound(positions_.begin(), positions_.end(), at);
    for (auto p = later; p != positions_.end(); ++p) *p += delta;
    auto header = std::lower_bound(real_headers_.begin(), real_headers_.end(), at,
                                   [](const RealHeader& h, int32_t a) { return h.open < a; });
    for (auto h = header; h != real_headers_.end(); ++h) {
      h->open += delta;
      h->close += delta;
    }
    auto line = std::partition_point(header_lines_.begin(), header_lines_.end(),
                                     [&](const HeaderLine& h) { return h.open < at; });
    for (auto h = line; h != header_lines_.end(); ++h) h->open += delta;
  }
  generation_ = generation;
  length_ = length;
}

void SectionIndex::add_last(const std::string& text, int32_t position, uint32_t name_length,
                            uint64_t generation) {
  positions_.push_back(position);
  lengths_.push_back(name_length);
  hashes_.push_back(hash_of(std::string_view(text.data() + position, name_length)));
  next_same_.push_back(NO_NAME);
  // Its own line, the text's last: a header line of the listings.
  header_lines_.push_back({position, static_cast<int32_t>(name_length + 2),
                           static_cast<uint32_t>(header_text_.size())});
  header_text_.append(text, static_cast<size_t>(position) - 1, name_length + 2);
  if (used_slots_ * 2 >= first_.size()) {
    fill_table(text);
  } else {
    insert(text, static_cast<int32_t>(positions_.size()) - 1);
  }
  generation_ = generation;
  length_ = text.size();
}

int32_t SectionIndex::find_bracketed(const std::string& text, std::string_view name,
                                     int32_t start) const {
  const int32_t first = first_[slot_of(text, name, hash_of(name))];
  int32_t i = first;
  if (first != NO_NAME && first == walked_first_ && positions_[walked_to_] < start) i = walked_to_;
  while (i != NO_NAME && positions_[i] < start) i = next_same_[i];
  if (i == NO_NAME) return -1;
  walked_first_ = first;
  walked_to_ = i;
  return positions_[i];
}

const SectionIndex::RealHeader* SectionIndex::real_header_from(int64_t from) const {
  // The CR LF stands two bytes before the "[".
  auto header = std::partition_point(real_headers_.begin(), real_headers_.end(),
                                     [&](const RealHeader& h) { return h.open - 2 < from; });
  return header == real_headers_.end() ? nullptr : &*header;
}

std::vector<SectionIndex::HeaderLine>::const_iterator SectionIndex::header_line_after(
    int32_t after) const {
  return std::partition_point(header_lines_.begin(), header_lines_.end(),
                              [&](const HeaderLine& h) { return h.open <= after; });
}

int32_t SectionIndex::closed_name_after(const std::string& text, int32_t after,
                                        std::string_view other) const {
  // Positions are kept as the name's first byte from 0, which is the "[" from 1.
  for (auto p = std::upper_bound(positions_.begin(), positions_.end(), after);
       p != positions_.end(); ++p) {
    const size_t i = static_cast<size_t>(p - positions_.begin());
    const size_t close = static_cast<size_t>(*p) + lengths_[i];  // index of the "]" from 0
    if (close + 2 < text.size() && text[close + 1] == '\r' && text[close + 2] == '\n' &&
        std::string_view(text.data() + *p, lengths_[i]) != other) {
      return static_cast<int32_t>(close) + 1;
    }
  }
  return -1;
}

}  // namespace settings
