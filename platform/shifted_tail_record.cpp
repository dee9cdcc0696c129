#include "platform/shifted_tail_record.h"

#include <xxhash.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace platform {
namespace {

constexpr uint64_t NO_WITNESS = UINT64_MAX;
constexpr size_t WITNESS_SIZE = 9;
// Far beyond any settings file, and small enough that no sum of two of them overflows.
constexpr int64_t LARGEST = int64_t{1} << 48;

void put_u64(std::string& out, uint64_t v) {
  for (int i = 0; i < 8; ++i) out.push_back(static_cast<char>(v >> (8 * i)));
}

uint64_t get_u64(const char* at) {
  uint64_t v = 0;
  for (int i = 7; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(at[i]);
  return v;
}

// Where a kill can leave the write: its start, every page boundary of the file inside it, every
// place where the bytes written cross a page boundary of memory, and its end.
std::vector<int64_t> cut_points(const ShiftedTail& c) {
  const int64_t end = c.new_length();
  std::vector<int64_t> points{c.offset};
  int64_t file_page = (c.offset / c.page + 1) * c.page;
  int64_t memory_page = c.offset + (c.page - c.source_phase) % c.page;
  if (memory_page == c.offset) memory_page += c.page;
  while (std::min(file_page, memory_page) < end) {
    const int64_t next = std::min(file_page, memory_page);
    points.push_back(next);
    if (file_page == next) file_page += c.page;
    if (memory_page == next) memory_page += c.page;
  }
  if (end > c.offset) points.push_back(end);
  return points;
}

int64_t delta_of(const ShiftedTail& c) { return c.inserted - c.removed; }

// The old bytes that a write cut at `point` has overwritten and the rest of the tail still needs:
// those in front of the point that moved further than it. They are old bytes from `first` on.
int64_t saved_count(const ShiftedTail& c, int64_t point, int64_t& first) {
  const int64_t delta = delta_of(c);
  first = std::max(point - delta, c.offset + c.removed);
  if (delta <= 0) return 0;
  return std::max<int64_t>(0, std::min(point, c.old_length) - first);
}

bool sane(const ShiftedTail& c) {
  return c.offset >= 0 && c.removed >= 0 && c.inserted >= 0 && c.old_length >= 0 &&
         c.offset <= LARGEST && c.removed <= LARGEST && c.inserted <= LARGEST &&
         c.old_length <= LARGEST && c.offset + c.removed <= c.old_length && c.page >= 512 &&
         c.page <= (1 << 24) && c.source_phase >= 0 && c.source_phase < c.page;
}

}  // namespace

bool make_shifted_tail_record(const ShiftedTail& c, std::string_view tail, std::string& out) {
  if (!sane(c) || static_cast<int64_t>(tail.size()) != c.new_length() - c.offset) return false;
  const int64_t delta = delta_of(c);
  // The old byte at position w (at or after the removed ones) is the tail's byte that moved there.
  auto old_byte = [&](int64_t w) -> const char& {
    return tail[static_cast<size_t>(w + delta - c.offset)];
  };
  auto new_byte = [&](int64_t w) { return tail[static_cast<size_t>(w - c.offset)]; };
  const std::vector<int64_t> points = cut_points(c);

  out.clear();
  out.reserve(
      SHIFTED_TAIL_HEADER_SIZE + static_cast<size_t>(c.inserted) +
      (WITNESS_SIZE + static_cast<size_t>(std::max<int64_t>(delta, 0))) * (points.size() - 1) + 8);
  out.append(SHIFTED_TAIL_MAGIC, sizeof SHIFTED_TAIL_MAGIC);
  for (int64_t v : {static_cast<int64_t>(c.inode), c.offset, c.removed, c.inserted, c.old_length,
                    c.new_length(), c.page, c.source_phase})
    put_u64(out, static_cast<uint64_t>(v));
  out.append(tail.substr(0, static_cast<size_t>(c.inserted)));
  for (size_t k = 0; k + 1 < points.size(); ++k) {
    const int64_t from = std::max(points[k], c.offset + c.removed), to = points[k + 1];
    int64_t witness = -1;
    for (int64_t w = from; w < to; ++w) {
      if (w >= c.old_length || new_byte(w) != old_byte(w)) {
        witness = w;
        break;
      }
    }
    // The old bytes in front of the removed ones' end are not known here: a stretch with some of
    // them and no witness behind them might differ unseen.
    if (witness == -1 && points[k] < c.offset + c.removed) return false;
    put_u64(out, witness == -1 ? NO_WITNESS : static_cast<uint64_t>(witness));
    out.push_back(witness == -1 ? '\0' : new_byte(witness));
    if (out.size() >= tail.size()) return false;
  }
  for (size_t k = 0; k + 1 < points.size(); ++k) {
    int64_t first = 0;
    const int64_t count = saved_count(c, points[k], first);
    if (count > 0) out.append(&old_byte(first), static_cast<size_t>(count));
    if (out.size() >= tail.size()) return false;
  }
  put_u64(out, XXH3_64bits(out.data(), out.size()));
  return out.size() < tail.size();
}

bool parse_shifted_tail_record(std::string_view data, ShiftedTail& c, std::string_view& record) {
  if (data.size() < SHIFTED_TAIL_HEADER_SIZE + 8 ||
      std::memcmp(data.data(), SHIFTED_TAIL_MAGIC, 8) != 0)
    return false;
  const char* h = data.data();
  c.inode = get_u64(h + 8);
  c.offset = static_cast<int64_t>(get_u64(h + 16));
  c.removed = static_cast<int64_t>(get_u64(h + 24));
  c.inserted = static_cast<int64_t>(get_u64(h + 32));
  c.old_length = static_cast<int64_t>(get_u64(h + 40));
  const auto new_length = static_cast<int64_t>(get_u64(h + 48));
  c.page = static_cast<int64_t>(get_u64(h + 56));
  c.source_phase = static_cast<int64_t>(get_u64(h + 64));
  if (!sane(c) || new_length != c.new_length() || new_length < c.offset) return false;
  const std::vector<int64_t> points = cut_points(c);
  uint64_t size = SHIFTED_TAIL_HEADER_SIZE + static_cast<uint64_t>(c.inserted) +
                  WITNESS_SIZE * (points.size() - 1);
  for (size_t k = 0; k + 1 < points.size(); ++k) {
    int64_t first = 0;
    size += static_cast<uint64_t>(saved_count(c, points[k], first));
  }
  if (size > data.size() - 8) return false;
  if (get_u64(h + size) != XXH3_64bits(h, size)) return false;
  record = data.substr(0, size + 8);
  return true;
}

bool rebuild_shifted_tail(const ShiftedTail& c, std::string_view record, std::string_view file,
                          std::string& tail, size_t& tail_at) {
  const std::vector<int64_t> points = cut_points(c);
  const int64_t size = static_cast<int64_t>(file.size());
  const int64_t end = c.new_length(), delta = delta_of(c);
  if (size < c.offset) return false;
  const char* witnesses = record.data() + SHIFTED_TAIL_HEADER_SIZE + c.inserted;
  const char* saved = witnesses + WITNESS_SIZE * (points.size() - 1);
  // The first stretch whose witness shows it unwritten starts where the new bytes end. A stretch
  // without a witness reads the same written or not.
  size_t cut = points.size() - 1;
  for (size_t k = 0; k + 1 < points.size(); ++k) {
    const uint64_t w = get_u64(witnesses + WITNESS_SIZE * k);
    if (w == NO_WITNESS) continue;
    const bool written = w < static_cast<uint64_t>(size) &&
                         file[static_cast<size_t>(w)] == witnesses[WITNESS_SIZE * k + 8];
    if (!written) {
      cut = k;
      break;
    }
  }
  const int64_t x = points[cut];
  int64_t saved_first = 0;
  for (size_t k = 0; k < cut; ++k) saved += saved_count(c, points[k], saved_first);
  saved_count(c, x, saved_first);

  // Room for the tail behind enough filler to bring it to its phase; the buffer does not move
  // while it fills.
  tail.clear();
  tail.reserve(static_cast<size_t>(end - c.offset + c.page));
  const auto address = reinterpret_cast<uintptr_t>(tail.data());
  tail_at = static_cast<size_t>(
      (static_cast<uint64_t>(c.source_phase) + c.page - address % c.page) % c.page);
  tail.assign(tail_at, '\0');
  const char* inserted = record.data() + SHIFTED_TAIL_HEADER_SIZE;
  for (int64_t p = c.offset; p < end; ++p) {
    if (p < x) {
      if (p >= size) return false;
      tail.push_back(file[static_cast<size_t>(p)]);
    } else if (p < c.offset + c.inserted) {
      tail.push_back(inserted[p - c.offset]);
    } else {
      // The old byte that moved here: unwritten behind the cut, saved in front of it.
      const int64_t q = p - delta;
      if (q >= x) {
        if (q >= size) return false;
        tail.push_back(file[static_cast<size_t>(q)]);
      } else {
        tail.push_back(saved[q - saved_first]);
      }
    }
  }
  return true;
}

}  // namespace platform
