#include "platform/file_io.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <mutex>
#include <vector>

#include "platform/file_faults.h"

namespace platform {
namespace {

std::atomic<FileFault> fault_kind{FileFault::NONE};
std::atomic<int32_t> fault_skip{0};
std::atomic<int32_t> fault_count{0};
std::atomic<int64_t> fault_bytes{0};

// The fault that the next call of the given kind meets, counting the call.
FileFault next_fault(bool reading) {
  FileFault kind = fault_kind.load();
  if (kind == FileFault::NONE || (kind == FileFault::READ_SHORT) != reading) return FileFault::NONE;
  if (fault_skip.load() > 0) {
    fault_skip.fetch_sub(1);
    return FileFault::NONE;
  }
  if (fault_count.fetch_sub(1) <= 1) fault_kind.store(FileFault::NONE);
  return kind;
}

size_t total_size(const iovec* pieces, int count) {
  size_t total = 0;
  for (int i = 0; i < count; ++i) total += pieces[i].iov_len;
  return total;
}

// The pieces with the first `done` bytes dropped and at most `limit` bytes kept.
std::vector<iovec> remaining(const iovec* pieces, int count, size_t done, size_t limit) {
  std::vector<iovec> out;
  for (int i = 0; i < count && limit > 0; ++i) {
    size_t len = pieces[i].iov_len;
    if (done >= len) {
      done -= len;
      continue;
    }
    size_t take = std::min(len - done, limit);
    out.push_back({static_cast<char*>(pieces[i].iov_base) + done, take});
    limit -= take;
    done = 0;
  }
  return out;
}

// Into memory (a mapped file) when `to` is given, else into the file.
bool write_pieces(int fd, char* to, const iovec* pieces, int count, int64_t offset, size_t limit) {
  if (to != nullptr) {
    for (int i = 0; i < count && limit > 0; ++i) {
      const size_t take = std::min(pieces[i].iov_len, limit);
      std::memcpy(to, pieces[i].iov_base, take);
      to += take;
      limit -= take;
    }
    return true;
  }
  const bool whole = limit == total_size(pieces, count) && count <= IOV_MAX;
  size_t done = 0;
  while (done < limit) {
    // The common case, every piece in one go, needs no copy of the pieces.
    std::vector<iovec> rest;
    if (!(whole && done == 0)) rest = remaining(pieces, count, done, limit - done);
    const iovec* from = rest.empty() ? pieces : rest.data();
    int n_pieces = rest.empty() ? count : static_cast<int>(std::min<size_t>(rest.size(), IOV_MAX));
    const int64_t at = offset + static_cast<int64_t>(done);
    // One piece goes by the plain call, which skips copying in the list of pieces.
    ssize_t n = n_pieces == 1
                    ? (offset < 0 ? write(fd, from->iov_base, from->iov_len)
                                  : pwrite(fd, from->iov_base, from->iov_len, at))
                    : (offset < 0 ? writev(fd, from, n_pieces) : pwritev(fd, from, n_pieces, at));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = EIO;
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

// A negative offset writes at the descriptor's position.
bool write_with_faults(int fd, char* to, const iovec* pieces, int count, int64_t offset) {
  const size_t total = total_size(pieces, count);
  switch (next_fault(false)) {
    case FileFault::WRITE_NO_SPACE:
      errno = ENOSPC;
      return false;
    case FileFault::WRITE_SHORT:
      write_pieces(fd, to, pieces, count, offset, total / 2);
      errno = ENOSPC;
      return false;
    case FileFault::WRITE_EXIT_BEFORE:
      _exit(FILE_FAULT_EXIT_STATUS);
    case FileFault::WRITE_EXIT_MIDWAY:
      write_pieces(fd, to, pieces, count, offset, total / 2);
      _exit(FILE_FAULT_EXIT_STATUS);
    case FileFault::WRITE_EXIT_AFTER_BYTES:
      write_pieces(fd, to, pieces, count, offset,
                   static_cast<size_t>(
                       std::clamp<int64_t>(fault_bytes.load(), 0, static_cast<int64_t>(total))));
      _exit(FILE_FAULT_EXIT_STATUS);
    case FileFault::WRITE_EXIT_AFTER:
      write_pieces(fd, to, pieces, count, offset, total);
      _exit(FILE_FAULT_EXIT_STATUS);
    default:
      return write_pieces(fd, to, pieces, count, offset, total);
  }
}

void do_nothing(int) {}

}  // namespace

void set_file_fault(FileFault fault, int32_t skip, int32_t count, int64_t bytes) {
  fault_kind.store(FileFault::NONE);
  fault_bytes.store(bytes);
  fault_skip.store(skip);
  fault_count.store(count);
  if (count > 0) fault_kind.store(fault);
}

namespace file_io {

bool write_all_at(int fd, const iovec* pieces, int count, int64_t offset) {
  return write_with_faults(fd, nullptr, pieces, count, std::max<int64_t>(offset, 0));
}

bool write_all_at(int fd, std::string_view bytes, int64_t offset) {
  iovec piece{const_cast<char*>(bytes.data()), bytes.size()};
  return write_all_at(fd, &piece, 1, offset);
}

bool write_all(int fd, std::string_view bytes) {
  iovec piece{const_cast<char*>(bytes.data()), bytes.size()};
  return write_with_faults(fd, nullptr, &piece, 1, -1);
}

bool copy_all_to(char* to, const iovec* pieces, int count) {
  return write_with_faults(-1, to, pieces, count, 0);
}

bool read_at(int fd, int64_t offset, int64_t count, std::string& out) {
  out.clear();
  if (count <= 0) return true;
  const bool short_read = next_fault(true) == FileFault::READ_SHORT;
  if (short_read) count /= 2;
  // Room to grow: a settings text read whole is edited in place next, and a first longer value
  // should not move all of it to new memory.
  out.reserve(static_cast<size_t>(count + count / 8 + 64));
  out.resize(static_cast<size_t>(count));
  size_t done = 0;
  while (done < out.size()) {
    ssize_t n =
        pread(fd, out.data() + done, out.size() - done, offset + static_cast<int64_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      out.resize(done);
      return false;
    }
    if (n == 0) break;
    done += static_cast<size_t>(n);
  }
  out.resize(done);
  return true;
}

bool read_sized(int fd, int64_t size, std::string& out) {
#ifdef __cpp_lib_string_resize_and_overwrite
  // The bytes are read straight into the string's new memory, which is not filled with zeros
  // first: for a settings file of megabytes that fill costs a third of the read itself.
  out.clear();
  if (size <= 0) return size == 0;
  const bool short_read = next_fault(true) == FileFault::READ_SHORT;
  const int64_t wanted = short_read ? size / 2 : size;
  // Room to grow, as read_at leaves it.
  out.reserve(static_cast<size_t>(size + size / 8 + 64));
  bool failed = false;
  out.resize_and_overwrite(static_cast<size_t>(wanted), [&](char* data, size_t count) {
    size_t done = 0;
    while (done < count) {
      ssize_t n = pread(fd, data + done, count - done, static_cast<off_t>(done));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) failed = true;
      if (n <= 0) break;
      done += static_cast<size_t>(n);
    }
    return done;
  });
  return !failed && static_cast<int64_t>(out.size()) == size;
#else
  return read_at(fd, 0, size, out) && static_cast<int64_t>(out.size()) == size;
#endif
}

void keep_file_size_signal_from_killing() {
  static std::once_flag once;
  std::call_once(once, [] {
    struct sigaction current {};
    if (sigaction(SIGXFSZ, nullptr, &current) != 0) return;
    if ((current.sa_flags & SA_SIGINFO) != 0 || current.sa_handler != SIG_DFL) return;
    struct sigaction quiet {};
    quiet.sa_handler = do_nothing;
    sigemptyset(&quiet.sa_mask);
    quiet.sa_flags = SA_RESTART;
    sigaction(SIGXFSZ, &quiet, nullptr);
  });
}

}  // namespace file_io
}  // namespace platform
