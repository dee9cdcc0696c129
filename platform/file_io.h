// The system calls under the file layer: whole writes and reads of byte runs that retry after an
// interruption, honour the test seam of file_faults.h, and report every failure.
#pragma once

#include <sys/types.h>
#include <sys/uio.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace platform::file_io {

// Writes every byte of the pieces, one after another, from `offset` (pwritev): true only when all
// were written.
bool write_all_at(int fd, const iovec* pieces, int count, int64_t offset);
bool write_all_at(int fd, std::string_view bytes, int64_t offset);
// Copies the pieces one after another into memory that maps a file, as one write of that file
// for the test seam: the copy is one more way a file is written.
bool copy_all_to(char* to, const iovec* pieces, int count);
// Writes every byte at the descriptor's own position.
bool write_all(int fd, std::string_view bytes);
// Reads up to `count` bytes from `offset` into `out` (replacing it); stops early only at the end
// of the file. False on a read error.
bool read_at(int fd, int64_t offset, int64_t count, std::string& out);
// Reads the `size` bytes a file was found to hold, in one read where the system allows; true only
// when all of them came.
bool read_sized(int fd, int64_t size, std::string& out);

// A file size limit makes the system send SIGXFSZ, whose default ends the process in the middle of
// a write. Installs (once, and only where the program has chosen nothing itself) a handler that
// does nothing, so that the write fails with EFBIG instead. A handler, unlike an ignored signal,
// does not pass on to programs started from this one.
void keep_file_size_signal_from_killing();

}  // namespace platform::file_io
