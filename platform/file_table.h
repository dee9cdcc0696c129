// Inside the file layer: the table of open files behind the file numbers. Numbers count up from 1
// and are never given twice, so a number that was closed stays refused for good.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <mutex>
#include <string>

#include "platform/text.h"

namespace platform::file_table {

struct OpenFile {
  int fd = -1;         // -1 for a file in memory
  std::string memory;  // the data of a file in memory
  int64_t position = 0;
  int32_t holders = 1;

  // A held file (open_held_file) knows where it lives and keeps its redo records beside it.
  std::string name;  // the platform's name of the file; empty for other files
  uint64_t inode = 0, device = 0;
  int64_t length = -1;               // the length the file was given last; -1 when not known
  int record_fd = -1;                // the record file, opened at the first change
  bool records_unavailable = false;  // the record file could not be made
  int64_t record_end = 0;            // the bytes of records whose change has not finished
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
// Closes the file's descriptors; the record file goes too when no record is waiting in it.
void release(OpenFile& file);

}  // namespace platform::file_table

namespace platform {

// Opens a regular file (anything else counts as a file that cannot be opened) with the open flags;
// its status lands in `st`. -1 on failure.
int open_regular_file(const Text& path, int flags, struct stat& st);

}  // namespace platform
