// A small redo record for the common change that moves a long tail: `removed` bytes at `offset`
// gave way to `inserted` new bytes, and everything behind them moved by the difference. The file
// is then written from the offset to its end in one write, which a kill cuts only between pages
// (the kernel copies a write page by page and heeds a fatal signal only there; a page of the
// written bytes that has to be read back into memory first can end a copy early, so the pages of
// memory count as well as those of the file), so after a kill the file holds the new bytes up to
// one of those boundaries, X, and the old bytes behind it.
//
// Instead of the whole new tail, the record holds what the file cannot tell after such a cut:
// - the inserted bytes;
// - for every stretch of the write between two page boundaries, one "witness" position where the
//   new byte differs from the old one, with the new byte (a stretch where none differs needs
//   none: written or not, it holds the same bytes), so that the first stretch not yet written is
//   found exactly;
// - when the tail grows, for every boundary, the old bytes just in front of it that the new
//   bytes overwrite while they are still needed behind it.
// From the file as a kill left it, the whole new tail follows: the written stretches as they
// stand, the rest from the old bytes, which stand unwritten behind X or were saved in front of it.
// The same holds when the replay at the next open is itself cut, since it writes the same way.
//
// Layout (numbers little-endian): "REDO-SHF", inode, offset, removed, inserted, old length, new
// length, page size, source phase (8 bytes each), the inserted bytes, per stretch its witness (8
// bytes position, all ones for none, and 1 byte), the saved bytes of every boundary in order, and a
// 64-bit hash (XXH3) of everything before it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

inline constexpr char SHIFTED_TAIL_MAGIC[8] = {'R', 'E', 'D', 'O', '-', 'S', 'H', 'F'};
inline constexpr size_t SHIFTED_TAIL_HEADER_SIZE = 72;

struct ShiftedTail {
  uint64_t inode = 0;
  int64_t offset = 0;      // where the change starts (from 0)
  int64_t removed = 0;     // old bytes it replaced
  int64_t inserted = 0;    // new bytes in their place
  int64_t old_length = 0;  // the file's length before it
  int64_t page = 4096;     // the boundaries a kill can cut the write at
  // Where in its page of memory the first byte written stands (its address modulo the page):
  // the write can also be cut where the bytes cross into the next page of memory.
  int64_t source_phase = 0;
  // The new length is old_length + inserted - removed.
  int64_t new_length() const { return old_length + inserted - removed; }
};

// The record of the change, whose whole new tail (from the offset to the new end) is `tail`.
// False when this kind of record cannot describe it (a stretch whose old bytes lie wholly in the
// removed ones, so that no witness can be vouched for) or would not be much smaller than the
// tail: then the tail itself is to be recorded.
bool make_shifted_tail_record(const ShiftedTail& change, std::string_view tail, std::string& out);

// A whole record at the start of `data`: its change, its bytes (within `data`) and its length.
// False when the data holds no whole, undamaged record of this kind there.
bool parse_shifted_tail_record(std::string_view data, ShiftedTail& change,
                               std::string_view& record);

// The new tail, from the file as it stands after a cut (`file`: its whole contents). False when
// the file cannot be what the change left (too short, or the change does not fit it). The tail is
// placed in `tail` from `tail_at` on, where it stands at the change's source phase in memory, so
// that a replay written from there can be cut only where the record expects.
bool rebuild_shifted_tail(const ShiftedTail& change, std::string_view record, std::string_view file,
                          std::string& tail, size_t& tail_at);

}  // namespace platform
