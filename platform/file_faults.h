// Test seam: makes the file layer's data calls misbehave, so tests can show what the callers do on
// a full disk, a short read or a process killed in the middle of a write. Nothing but tests sets
// it.
#pragma once

#include <cstdint>

namespace platform {

enum class FileFault {
  NONE,
  WRITE_NO_SPACE,     // the write fails with ENOSPC and writes nothing
  WRITE_SHORT,        // the write writes the first half of its bytes, then fails with ENOSPC
  WRITE_EXIT_BEFORE,  // the process ends (_exit) before the write
  WRITE_EXIT_MIDWAY,  // the process ends after writing the first half of the bytes
  WRITE_EXIT_AFTER,   // the process ends right after the whole write
  // The process ends after writing the first `bytes` bytes (set_file_fault) of the write, as a kill
  // or a write split into requests may leave it: at any byte.
  WRITE_EXIT_AFTER_BYTES,
  READ_SHORT,  // the read gets the first half of its bytes, then the end of the file
};

// The exit status of a process ended by one of the WRITE_EXIT faults.
inline constexpr int FILE_FAULT_EXIT_STATUS = 86;

// After `skip` further writes (reads, for READ_SHORT) of file data have passed, the next `count`
// misbehave as `fault`. A write is one whole write of a byte run, however many system calls it
// takes. NONE clears the fault. `bytes` is where WRITE_EXIT_AFTER_BYTES cuts.
void set_file_fault(FileFault fault, int32_t skip = 0, int32_t count = 1, int64_t bytes = 0);

}  // namespace platform
