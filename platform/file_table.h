// Inside the file layer: the table of open files behind the file numbers. Numbers count up from 1
// and are never given twice, so a number that was closed stays refused for good.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

#include "platform/redo_record.h"
#include "platform/text.h"

namespace platform::file_table {

// A held file up to this long is also kept as a copy in memory (OpenFile::copy).
inline constexpr int64_t FILE_COPY_LIMIT = 64 * 1024;

struct OpenFile {
  int fd = -1;         // -1 for a file in memory
  std::string memory;  // the data of a file in memory
  int64_t position = 0;
  int32_t holders = 1;

  // A held file (open_held_file) knows where it lives and keeps its redo record beside it.
  std::string name;       // the platform's name of the file; empty for other files
  FileIdentity identity;  // what a record of it is bound to, once identity_known
  // The identity is read when a record is first written or read, not at every open.
  bool identity_known = false;
  int record_fd = -1;  // the record file, opened at the first change
  // The record file mapped into memory, `record_room` bytes of it, where it can be: a record is
  // then copied in, and marked done, without a system call.
  char* record_map = nullptr;
  size_t record_room = 0;
  bool record_unmappable = false;  // the file system cannot map it: written with system calls
  bool record_warned = false;      // told on the standard error that no record can be written
  bool records_blocked = false;    // a record that could not be applied nor moved aside waits there
  // A copy of a small held file's bytes, as they are once a pending change is finished: the
  // record of a change holds the bytes it overwrites from it, so that the next open tells a file
  // changed by other hands since from one the change's cut write left.
  std::string copy;
  bool copy_known = false;
  // A change whose record waits because it did not reach the file whole: finished before the
  // next change is recorded over it.
  bool pending = false;
  std::string pending_bytes;
  int64_t pending_offset = 0, pending_length = 0;
};

// Guards the table and every open file's data.
std::mutex& guard();
// The open file of a number; nullptr for one that is not open.
OpenFile* find(int32_t number);
// Enters an open file; its new number, 0 when no number is left.
int32_t add(OpenFile file);
// One holder lets go of the number; the file closes with its last holder. False for a number that
// is not open.
bool drop(int32_t number);
// Closes the file's descriptors; the record file goes too when no record is waiting in it. False
// when the record file should have gone and could not.
bool release(OpenFile& file);

// The one way a file is changed in place: `bytes` go at `offset` and the file takes `new_length`
// (cut only when it was longer), one write from the caller's bytes. A held file's change is
// recorded first (held_file.cpp). The offset lies within the file, and the new length is neither
// shorter than the bytes' end nor longer than the file or their end, whichever is longer.
bool change_file(OpenFile& file, int64_t offset, std::string_view bytes, int64_t new_length);

}  // namespace platform::file_table

namespace platform {

// Opens a regular file by its platform name (native_path; anything else counts as a file that
// cannot be opened) with the open flags; its status lands in `st`. -1 on failure.
int open_regular_named(const std::string& name, int flags, struct stat& st);

}  // namespace platform
