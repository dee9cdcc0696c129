// The settings store's held file: opened once, locked against other writers, read whole, and
// changed in place, each change whole or not at all against a process kill, wherever the kill
// cuts a write (a write may stop at any byte: FUSE splits writes into requests, a short copy keeps
// what it copied).
//
// A change goes through these states, and the next open (the one that takes the lock) does this
// in each:
// 1. Its record is being written at the start of the record file (name + ".redo"): every byte the
//    change will write, where they go, the file's length before and after it, the file's device,
//    inode and birth time, and (for a file of up to 64 KB, from a copy of it kept in memory) the
//    bytes the change overwrites, under a checksum, marked waiting. The file is untouched yet.
//    A record cut here fails its checksum and is dropped (or it leaves the last change's record
//    whole, which describes the file as it stands).
// 2. The record is whole and waiting; the file is being written from the offset, then cut to its
//    new length when shorter. The next open replays the record when the file is one its own cut
//    write could have left: bound to the same file, its length between the old length and the
//    written end (or the new length), its bytes from the offset on the record's up to the cut and
//    the overwritten ones behind it (where the record holds them; a large file's record tells its
//    length only). Replaying writes the same bytes the same way, so a replay cut in turn is
//    replayed again.
// 3. The file is written; one byte marks the record done. A done record is never replayed, so a
//    hand edit of the file after a kill here is kept. The next change writes its record over it.
// A change that fails in state 2 (disk full, file size limit) leaves its record waiting and is
// finished, from a copy of its bytes, before the next change is recorded over it; a failure to
// mark a record done fails the change (the file itself is right). A clean close removes the record
// file. A whole waiting record that cannot be applied (another file's, the file changed by other
// hands since, numbers that do not fit the two files' sizes) is kept aside, never wiped, as
// name + ".redo.unapplied-N", the file is left as found and the standard error says so. A change
// whose record cannot be written (the name taken by a link, folder or pipe, a folder that takes
// no new file) is not made in the file and reports failure. Where the file system overwrites a
// file's blocks in place (ext4, XFS, tmpfs) the record file is mapped into memory, so a record and
// its mark are copied in without a system call: the common small change costs one write of the
// file. Nothing is synced to the disk: this guards against a killed process, not a power loss.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/text.h"

namespace platform {

struct HeldFileLoad {
  int32_t file = 0;    // the held file's number; 0 when it could not be held
  bool whole = false;  // every byte of the file was read
  // From here (counted from 0) the contents hold a change whose replay did not reach the file:
  // the file must be written from here on at the next change. -1 when the contents equal the file.
  int64_t unsynced_from = -1;
};

// Opens the file to hold it: read and write, created when missing, others may read but not write.
// One open and one read; the lock is taken on that same descriptor, and an interrupted change is
// finished or dropped before the read. A file that cannot be held is still read when it can be;
// a file that cannot be read whole is not held (a later change would cut off what was not read).
HeldFileLoad open_held_file(const Text& path, Bytes& contents);

// Puts `bytes` at `offset` and makes the file `new_length` bytes long (cut only when it was
// longer), recorded first. False when any step failed (the record's too), when the number is not
// open, when the numbers do not describe such a write (see file_table::change_file), or when the
// held file was deleted or replaced by another file renamed over it meanwhile (the change would
// reach no file anyone can find).
bool write_held_file(int32_t file, int64_t offset, std::string_view bytes, int64_t new_length);

}  // namespace platform
