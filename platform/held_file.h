// The settings store's held file: opened once, locked against other writers, read whole, and
// changed in place, each change whole or not at all against a process kill.
//
// Before a change that a kill could tear touches the file, a redo record of it (where the bytes
// go, the bytes, the new length, a checksum) is written beside the file; once the change is in
// place the record is emptied. (A change that is one write within one page, with nothing to cut,
// cannot be torn: see HeldFileRecords.) When the process is killed in the middle, the next
// open_held_file finishes the change from a whole record, or drops a record cut short (the file was
// not touched yet). Only the copy that holds the lock ever replays or removes a record. Nothing is
// synced to the disk: this guards against a killed process, not against a power loss.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/text.h"

namespace platform {

struct HeldFileLoad {
  int32_t file = 0;    // the held file's number; 0 when it could not be held
  bool whole = false;  // every byte of the file was read
  // From here (counted from 0) the contents hold a change that did not reach the file: the file
  // must be written from here on at the next change. -1 when the contents equal the file.
  int64_t unsynced_from = -1;
};

// Opens the file to hold it: read and write, created when missing, others may read but not write.
// One open and one read; the lock is taken on that same descriptor, and an interrupted change is
// finished or dropped before the read. A file that cannot be held is still read when it can be;
// a file that cannot be read whole is not held (a later change would cut off what was not read).
HeldFileLoad open_held_file(const Text& path, Bytes& contents);

// What a write of the file from `offset` to its new end does to the file as it stands: `removed`
// bytes at the offset give way to the first `inserted` bytes written, and the rest of the write
// is the file's bytes behind the removed ones, moved. Knowing it lets the redo record hold the
// change instead of the whole tail.
struct TailShift {
  int64_t removed = 0;
  int64_t inserted = 0;
};

// Puts `bytes` at `offset` and makes the file `new_length` bytes long (cut only when it was
// longer): one write of the file, from the caller's bytes. False when any step failed, when the
// number is not open, or when the held file was deleted or replaced by another file renamed over
// it meanwhile (the change would reach no file anyone can find). `shift`, when given, must
// describe the write (see TailShift) against the file as the last successful write left it.
bool write_held_file(int32_t file, int64_t offset, std::string_view bytes, int64_t new_length,
                     const TailShift* shift = nullptr);

// When a change writes a redo record first.
enum class HeldFileRecords {
  // Unless the change is one write within one page of the file, from bytes within one page of
  // memory, with nothing to cut: a kill cannot tear that (the kernel copies a page at a time and
  // heeds a fatal signal only between pages; a page of the bytes read back into memory first can
  // end a copy early, between two pages of memory), so the common small change costs one write.
  // The default.
  WHEN_A_KILL_COULD_TEAR,
  // Before every change: for tests whose injected faults cut a write anywhere, not only between
  // pages as a kill does.
  ALWAYS,
  // Never: only to measure what the records cost.
  NEVER,
};
void set_held_file_records(HeldFileRecords when);

}  // namespace platform
