// The redo record of a held file: the bytes that one change is about to write, where they go and
// the file's length after it, written beside the file before the file itself is touched. A process
// killed in the middle of the change leaves the record behind; the next open finishes the change
// from it. A record cut short by the kill fails its checksum and is dropped: the file was not yet
// touched then.
//
// Layout (numbers little-endian): "REDO-ONE", the file's inode number, the offset, the new length,
// the byte count (8 bytes each), the bytes, then a 64-bit hash (XXH3) of everything before it.
// Records of changes that did not finish follow one another; they are replayed in order.
#pragma once

#include <sys/uio.h>

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

struct RedoRecord {
  uint64_t inode = 0;      // the held file's inode: a file replaced meanwhile is not touched
  int64_t offset = 0;      // where the bytes go (from 0)
  int64_t new_length = 0;  // the file's length after the change
  std::string_view bytes;  // what is written at the offset
};

inline constexpr size_t REDO_HEADER_SIZE = 40;
inline constexpr size_t REDO_TRAILER_SIZE = 8;

// The record in three pieces, ready for one vectored write: the header, the bytes themselves (not
// copied) and the checksum. The arrays must outlive the write.
struct RedoPieces {
  std::array<unsigned char, REDO_HEADER_SIZE> header;
  std::array<unsigned char, REDO_TRAILER_SIZE> trailer;
  std::array<iovec, 3> pieces;
};
void make_redo_pieces(const RedoRecord& record, RedoPieces& out);

// The whole records at the start of the data, in order, up to the first that is cut short or
// damaged. Their bytes point into `data`.
std::vector<RedoRecord> parse_redo_records(std::string_view data);

// The record file of a held file (its platform name): the same name with ".redo" added.
std::string redo_record_name(const std::string& held_file_name);

}  // namespace platform
