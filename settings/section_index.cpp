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
  // FNV-1a: section names are short, and a load hashes every bracketed name of the text.
  uint32_t hash = 2166136261u;
  for (unsigned char c : name) hash = (hash ^ c) * 16777619u;
  return hash;
}

size_t SectionIndex::slot_of(const std::string& text, std::string_view name, uint32_t hash) const {
  const size_t mask = slots_.size() - 1;
  for (size_t slot = hash & mask;; slot = (slot + 1) & mask) {
    const int32_t i = slots_[slot].first;
    if (i == NO_NAME) return slot;
    const Name& n = names_[static_cast<size_t>(i)];
    if (n.hash == hash && n.length == name.size() &&
        text.compare(static_cast<size_t>(n.position), name.size(), name) == 0) {
      return slot;
    }
  }
}

void SectionIndex::insert(const std::string& text, int32_t occurrence) {
  const Name& n = names_[static_cast<size_t>(occurrence)];
  const size_t slot = slot_of(text, std::string_view(text.data() + n.position, n.length), n.hash);
  if (slots_[slot].first == NO_NAME) {
    slots_[slot].first = occurrence;
    ++used_slots_;
  } else {
    names_[static_cast<size_t>(slots_[slot].last)].next_same = occurrence;
  }
  slots_[slot].last = occurrence;
}

void SectionIndex::fill_table(const std::string& text) {
  size_t slots = 16;
  while (slots < names_.size() * 2) slots *= 2;
  slots_.assign(slots, Slot{NO_NAME, NO_NAME});
  used_slots_ = 0;
  for (Name& n : names_) n.next_same = NO_NAME;
  for (size_t i = 0; i < names_.size(); ++i) insert(text, static_cast<int32_t>(i));
}

void SectionIndex::add_header_line(const char* base, size_t open, size_t length) {
  header_lines_.push_back({static_cast<int32_t>(open + 1), static_cast<int32_t>(length),
                           static_cast<uint32_t>(header_text_.size())});
  header_text_.append(base + open, length);
}

void SectionIndex::build(const std::string& text, uint64_t generation) {
  names_.clear();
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
      names_.push_back({static_cast<int32_t>(open + 1), static_cast<uint32_t>(end - open - 1),
                        hash_of(std::string_view(base + open + 1, end - open - 1)), NO_NAME});
    }
    const bool line_start = open == 0 || base[open - 1] == '\n';
    const bool after_crlf = open >= 2 && base[open - 2] == '\r' && base[open - 1] == '\n';
    if (end + 2 < size && base[end] == ']' && base[end + 1] == '\r' && base[end + 2] == '\n') {
      // The usual header: "[" + name + "]" and CR LF. Its line and its first CR LF are known.
      if (line_start) add_header_line(base, open, end - open + 1);
      if (after_crlf) {
        real_headers_.push_back({static_cast<int32_t>(open + 1), static_cast<int32_t>(end + 1)});
      }
      at = end + 1;
      continue;
    }
    if (line_start) {
      // A line that begins with "[": a header line of the listings when it ends in "]". A CR
      // right before its LF is no part of it; the last line keeps every byte.
      const void* lf = memchr(base + open, '\n', size - open);
      size_t line_end =
          lf == nullptr ? size : static_cast<size_t>(static_cast<const char*>(lf) - base);
      if (lf != nullptr && line_end > open && base[line_end - 1] == '\r') --line_end;
      if (line_end - open >= 2 && base[line_end - 1] == ']') {
        add_header_line(base, open, line_end - open);
      }
    }
    if (after_crlf) {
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
    auto later = std::partition_point(names_.begin(), names_.end(),
                                      [&](const Name& n) { return n.position < at; });
    for (auto n = later; n != names_.end(); ++n) n->position += delta;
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
  names_.push_back({position, name_length,
                    hash_of(std::string_view(text.data() + position, name_length)), NO_NAME});
  // Its own line, the text's last: a header line of the listings.
  header_lines_.push_back({position, static_cast<int32_t>(name_length + 2),
                           static_cast<uint32_t>(header_text_.size())});
  header_text_.append(text, static_cast<size_t>(position) - 1, name_length + 2);
  if (used_slots_ * 2 >= slots_.size()) {
    fill_table(text);
  } else {
    insert(text, static_cast<int32_t>(names_.size()) - 1);
  }
  generation_ = generation;
  length_ = text.size();
}

int32_t SectionIndex::find_bracketed(const std::string& text, std::string_view name,
                                     int32_t start) const {
  const int32_t first = slots_[slot_of(text, name, hash_of(name))].first;
  int32_t i = first;
  auto at = [&](int32_t occurrence) -> const Name& {
    return names_[static_cast<size_t>(occurrence)];
  };
  if (first != NO_NAME && first == walked_first_ && at(walked_to_).position < start) {
    i = walked_to_;
  }
  while (i != NO_NAME && at(i).position < start) i = at(i).next_same;
  if (i == NO_NAME) return -1;
  walked_first_ = first;
  walked_to_ = i;
  return at(i).position;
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
  for (auto n = std::partition_point(names_.begin(), names_.end(),
                                     [&](const Name& m) { return m.position <= after; });
       n != names_.end(); ++n) {
    const size_t close = static_cast<size_t>(n->position) + n->length;  // the "]" from 0
    if (close + 2 < text.size() && text[close + 1] == '\r' && text[close + 2] == '\n' &&
        std::string_view(text.data() + n->position, n->length) != other) {
      return static_cast<int32_t>(close) + 1;
    }
  }
  return -1;
}

}  // namespace settings
