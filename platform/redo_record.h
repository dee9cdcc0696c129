// The redo record of a held file: every byte one change is about to write, where they go, the
// file's length before and after it and the file it belongs to, under a checksum. It is written
// beside the file before the file itself is touched, always at the start of the record file (only
// the last change's record is ever there; bytes behind it are left over from longer, older ones).
//
// Where the writer knows them, the record also holds the bytes the change overwrites (those of its
// own length for a change within the file's length, else the file's from the offset to its old
// end): its cut write leaves the new bytes up to the cut and exactly those behind it, so a file
// changed by other hands since is told apart.
//
// Layout (numbers little-endian, 8 bytes each): "REDOTAIL", the state (one byte, then seven zero
// bytes), the file's device, inode and birth time (seconds, nanoseconds; 0 where the file system
// keeps none), the offset, the old length, the new length, the byte count, the count of old bytes,
// the bytes, the old bytes, then a 64-bit hash (XXH3) of everything before it with the state taken
// as zero. The state is written alone,
// one byte, after the change reached the file: a byte cannot be torn.
#pragma once

#include <sys/uio.h>

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

// The file a record belongs to: a file deleted and made again, even under the same inode number,
// is born anew.
struct FileIdentity {
  uint64_t device = 0, inode = 0;
  int64_t birth_seconds = 0, birth_nanoseconds = 0;
  bool operator==(const FileIdentity&) const = default;
};

struct RedoRecord {
  FileIdentity file;
  int64_t offset = 0;      // where the bytes go (from 0)
  int64_t old_length = 0;  // the file's length before the change
  int64_t new_length = 0;  // and after it
  std::string_view bytes;
  std::string_view old_bytes;  // what the bytes overwrite (see above), or nothing
};

inline constexpr size_t REDO_HEADER_SIZE = 88;
inline constexpr size_t REDO_TRAILER_SIZE = 8;
inline constexpr int64_t REDO_STATE_AT = 8;
inline constexpr char REDO_WAITING = 'W';  // the change may not have reached the file
inline constexpr char REDO_DONE = 'D';     // it has: the record is never replayed

// The record, waiting, in four pieces for one vectored write: the header, the bytes and the old
// bytes themselves (not copied) and the checksum. The arrays must outlive the write.
struct RedoPieces {
  std::array<unsigned char, REDO_HEADER_SIZE> header;
  std::array<unsigned char, REDO_TRAILER_SIZE> trailer;
  std::array<iovec, 4> pieces;
};
void make_redo_pieces(const RedoRecord& record, RedoPieces& out);

enum class RedoHeader {
  CUT,           // the start of a record, cut before its state was written
  NOT_A_RECORD,  // not this kind of record, or a state no writer leaves
  DONE,          // the change reached the file
  WAITING,  // the numbers are read into the record; `count` bytes, `old_count` old bytes and the
            // checksum follow
};
// Reads a header of REDO_HEADER_SIZE bytes. Nothing in it is trusted: the caller checks the
// numbers before it reads the bytes.
RedoHeader parse_redo_header(std::string_view header, RedoRecord& out, uint64_t& count,
                             uint64_t& old_count);
// Whether the header, the bytes that follow it (the old bytes included) and the trailer behind
// them make a whole record.
bool redo_checksum_matches(std::string_view header, std::string_view bytes,
                           std::string_view trailer);

// The record file of a held file (its platform name): the same name with ".redo" added.
std::string redo_record_name(const std::string& held_file_name);

}  // namespace platform
