#include "platform/files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <unordered_map>

#include "platform/file_io.h"
#include "platform/file_table.h"
#include "platform/gbk.h"
#include "platform/redo_record.h"

namespace platform {

namespace file_table {
namespace {

std::mutex files_mutex;
std::unordered_map<int32_t, OpenFile> open_files;
int32_t last_number = 0;

}  // namespace

std::mutex& guard() { return files_mutex; }

OpenFile* find(int32_t number) {
  auto it = open_files.find(number);
  return it == open_files.end() ? nullptr : &it->second;
}

int32_t add(OpenFile file) {
  if (last_number == INT32_MAX) return 0;
  open_files.emplace(++last_number, std::move(file));
  return last_number;
}

bool drop(int32_t number) {
  auto it = open_files.find(number);
  if (it == open_files.end()) return false;
  if (--it->second.holders > 0) return true;
  const bool ok = release(it->second);
  open_files.erase(it);
  return ok;
}

bool release(OpenFile& file) {
  bool ok = true;
  if (file.record_map != nullptr) munmap(file.record_map, file.record_room);
  file.record_map = nullptr;
  if (file.record_fd >= 0) {
    // A record still waiting belongs to a change that never reached the file: it stays for the
    // next open. Any other goes, while the file is still locked; where it cannot, it is emptied.
    if (!file.pending && unlink(redo_record_name(file.name).c_str()) != 0 && errno != ENOENT) {
      ok = ftruncate(file.record_fd, 0) == 0;
      if (!ok)
        std::fprintf(stderr, "The change record \"%s\" could not be removed: %s.\n",
                     redo_record_name(file.name).c_str(), std::strerror(errno));
    }
    ::close(file.record_fd);
    file.record_fd = -1;
  }
  if (file.fd >= 0) ::close(file.fd);  // closing releases the lock
  file.fd = -1;
  return ok;
}

}  // namespace file_table

namespace {

using file_table::OpenFile;

int64_t length_of(const OpenFile& f) {
  if (f.fd < 0) return static_cast<int64_t>(f.memory.size());
  struct stat st;
  if (fstat(f.fd, &st) != 0) return -1;
  return st.st_size;
}

int open_named(const std::string& name, int flags) {
  if (name.empty()) {
    errno = ENOENT;
    return -1;
  }
  int fd;
  do {
    fd = ::open(name.c_str(), flags | O_CLOEXEC, 0666);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

}  // namespace

// Only regular files are files here: a device may never end (/dev/zero) and a pipe may block
// forever, so both are refused as if they could not be opened. Opens without blocking on a pipe;
// gives -1 for anything but a regular file, whose status lands in `st`.
int open_regular_named(const std::string& name, int flags, struct stat& st) {
  int fd = open_named(name, flags | O_NONBLOCK);
  if (fd < 0) return -1;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    errno = EINVAL;
    return -1;
  }
  // O_NONBLOCK stays: it only kept the open from waiting on a FIFO, and reads and writes of a
  // regular file ignore it, so clearing it would cost two more system calls on every open.
  return fd;
}

namespace {

int open_regular(const Text& path, int flags) {
  struct stat st;
  return open_regular_named(native_path(path), flags, st);
}

}  // namespace

std::string native_path(const Text& path) {
  if (path.find('\0') != Text::npos) return std::string();
  std::string name = gbk_to_utf8(path);
  // In UTF-8 a 0x5C byte is always a backslash of its own, never part of a character.
  std::replace(name.begin(), name.end(), '\\', '/');
  return name;
}

int32_t open_file_shared(const Text& path, int32_t mode, int32_t share) {
  int flags;
  switch (mode) {
    case FILE_MODE_READ:
      flags = O_RDONLY;
      break;
    case FILE_MODE_READ_WRITE:
      flags = O_RDWR;
      break;
    case FILE_MODE_READ_WRITE_CREATE:
      flags = O_RDWR | O_CREAT;
      break;
    default:
      return 0;
  }
  bool writing = mode != FILE_MODE_READ;
  if (writing) file_io::keep_file_size_signal_from_killing();
  int fd = open_regular(path, flags);
  if (fd < 0) return 0;
  // Writers hold a shared lock; denying writers takes the exclusive one, which fails while anyone
  // writes, and makes every later writer fail.
  int lock_kind = share == FILE_SHARE_DENY_WRITE ? LOCK_EX : (writing ? LOCK_SH : 0);
  if (lock_kind != 0 && flock(fd, lock_kind | LOCK_NB) != 0) {
    ::close(fd);
    return 0;
  }
  OpenFile file;
  file.fd = fd;
  std::lock_guard<std::mutex> lock(file_table::guard());
  int32_t number = file_table::add(std::move(file));
  if (number == 0) ::close(fd);
  return number;
}

int32_t open_text_as_file() {
  std::lock_guard<std::mutex> lock(file_table::guard());
  return file_table::add(OpenFile{});
}

int32_t share_open_file(int32_t file) {
  std::lock_guard<std::mutex> lock(file_table::guard());
  OpenFile* f = file_table::find(file);
  if (!f) return 0;
  ++f->holders;
  return file;
}

bool close_open_file(int32_t file) {
  std::lock_guard<std::mutex> lock(file_table::guard());
  return file_table::drop(file);
}

bool is_open_file(int32_t file) {
  std::lock_guard<std::mutex> lock(file_table::guard());
  return file_table::find(file) != nullptr;
}

bool set_file_position(int32_t file, int64_t offset) {
  std::lock_guard<std::mutex> lock(file_table::guard());
  OpenFile* f = file_table::find(file);
  if (!f || offset < 0) return false;
  f->position = offset;
  return true;
}

bool set_file_position_start(int32_t file) { return set_file_position(file, 0); }

bool set_file_position_end(int32_t file) {
  std::lock_guard<std::mutex> lock(file_table::guard());
  OpenFile* f = file_table::find(file);
  if (!f) return false;
  int64_t length = length_of(*f);
  if (length < 0) return false;
  f->position = length;
  return true;
}

int64_t file_position(int32_t file) {
  std::lock_guard<std::mutex> lock(file_table::guard());
  OpenFile* f = file_table::find(file);
  return f ? f->position : -1;
}

int64_t open_file_length(int32_t file) {
  std::lock_guard<std::mutex> lock(file_table::guard());
  OpenFile* f = file_table::find(file);
  return f ? length_of(*f) : -1;
}

bool at_end_of_file(int32_t file) {
  std::lock_guard<std::mutex> lock(file_table::guard());
  OpenFile* f = file_table::find(file);
  if (!f) return true;
  return f->position >= length_of(*f);
}

bool delete_file_bytes(int32_t file, int64_t count) {
  std::lock_guard<std::mutex> lock(file_table::guard());
  OpenFile* f = file_table::find(file);
  if (!f) return false;
  int64_t length = length_of(*f);
  if (length < 0) return false;
  int64_t at = std::min(f->position, length);
  int64_t n = std::min(count, length - at);
  if (n <= 0) return true;
  std::string tail;
  if (f->fd < 0)
    tail = f->memory.substr(static_cast<size_t>(at + n));
  else if (!file_io::read_at(f->fd, at + n, length - at - n, tail))
    return false;
  return file_table::change_file(*f, at, tail, length - n);
}

bool insert_file_bytes(int32_t file, std::string_view bytes) {
  std::lock_guard<std::mutex> lock(file_table::guard());
  OpenFile* f = file_table::find(file);
  if (!f) return false;
  int64_t length = length_of(*f);
  if (length < 0) return false;
  int64_t at = std::min(f->position, length);
  std::string moved;
  if (f->fd < 0)
    moved = f->memory.substr(static_cast<size_t>(at));
  else if (!file_io::read_at(f->fd, at, length - at, moved))
    return false;
  moved.insert(0, bytes);
  if (!file_table::change_file(*f, at, moved, length + static_cast<int64_t>(bytes.size())))
    return false;
  f->position = at + static_cast<int64_t>(bytes.size());
  return true;
}

bool write_bytes_at_position(int32_t file, std::string_view bytes) {
  std::lock_guard<std::mutex> lock(file_table::guard());
  OpenFile* f = file_table::find(file);
  if (!f) return false;
  if (f->fd < 0) {
    size_t at = static_cast<size_t>(f->position);
    if (f->memory.size() < at + bytes.size()) f->memory.resize(at + bytes.size());
    f->memory.replace(at, bytes.size(), bytes);
  } else {
    // Unrecorded, for files other than the held one: a held file's copy no longer tells its bytes.
    f->copy_known = false;
    f->copy = std::string();
    if (!file_io::write_all_at(f->fd, bytes, f->position)) return false;
  }
  f->position += static_cast<int64_t>(bytes.size());
  return true;
}

Bytes read_bytes_at_position(int32_t file, int64_t count) {
  std::lock_guard<std::mutex> lock(file_table::guard());
  OpenFile* f = file_table::find(file);
  if (!f || count <= 0) return Bytes();
  Bytes out;
  if (f->fd < 0) {
    if (f->position < static_cast<int64_t>(f->memory.size()))
      out = f->memory.substr(static_cast<size_t>(f->position), static_cast<size_t>(count));
  } else if (!file_io::read_at(f->fd, f->position, count, out)) {
    return Bytes();
  }
  f->position += static_cast<int64_t>(out.size());
  return out;
}

Text read_line_from_file(int32_t file) {
  std::lock_guard<std::mutex> lock(file_table::guard());
  OpenFile* f = file_table::find(file);
  if (!f) return Text();
  Text line;
  bool ended = false;
  if (f->fd < 0) {
    size_t at = std::min(static_cast<size_t>(f->position), f->memory.size());
    size_t lf = f->memory.find('\n', at);
    ended = lf != std::string::npos;
    line = f->memory.substr(at, ended ? lf - at : std::string::npos);
  } else {
    // Most lines are short: start small and grow, so a listing of a large file does not read
    // 64 KB for every line.
    std::string chunk;
    int64_t offset = f->position;
    int64_t size = 256;
    while (!ended) {
      if (!file_io::read_at(f->fd, offset, size, chunk) || chunk.empty()) break;
      size_t lf = chunk.find('\n');
      ended = lf != std::string::npos;
      line.append(chunk, 0, ended ? lf : chunk.size());
      offset += static_cast<int64_t>(chunk.size());
      size = std::min<int64_t>(size * 2, 65536);
    }
  }
  f->position += static_cast<int64_t>(line.size()) + (ended ? 1 : 0);
  if (ended && !line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

bool write_whole_file(const Text& path, std::string_view bytes) {
  file_io::keep_file_size_signal_from_killing();
  // A symbolic link at the target is not followed: the bytes would land wherever it points.
  int fd = open_regular(path, O_WRONLY | O_CREAT | O_NOFOLLOW);
  if (fd < 0) return false;
  bool ok =
      flock(fd, LOCK_SH | LOCK_NB) == 0 && ftruncate(fd, 0) == 0 && file_io::write_all(fd, bytes);
  ok = ::close(fd) == 0 && ok;
  return ok;
}

ReadOutcome read_whole_file_into(const Text& path, Bytes& contents) {
  struct stat st;
  int fd = open_regular_named(native_path(path), O_RDONLY, st);
  if (fd < 0) return ReadOutcome::CANNOT_OPEN;
  bool whole = file_io::read_sized(fd, st.st_size, contents);
  ::close(fd);
  return whole ? ReadOutcome::COMPLETE : ReadOutcome::PARTIAL;
}

Bytes read_whole_file(const Text& path) {
  Bytes contents;
  if (read_whole_file_into(path, contents) != ReadOutcome::COMPLETE) return Bytes();
  return contents;
}

bool make_directory(const Text& path) {
  std::string name = native_path(path);
  if (name.empty()) return false;
  if (mkdir(name.c_str(), 0777) == 0) return true;
  struct stat st;
  return errno == EEXIST && stat(name.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool file_exists(const Text& path) {
  std::string name = native_path(path);
  struct stat st;
  return !name.empty() && stat(name.c_str(), &st) == 0;
}

bool delete_file(const Text& path) {
  std::string name = native_path(path);
  return !name.empty() && unlink(name.c_str()) == 0;
}

Text current_directory() {
  std::string buf(PATH_MAX, '\0');
  if (!getcwd(buf.data(), buf.size())) return Text();
  buf.resize(std::char_traits<char>::length(buf.c_str()));
  return utf8_to_gbk(buf);
}

bool change_directory(const Text& path) {
  std::string name = native_path(path);
  return !name.empty() && chdir(name.c_str()) == 0;
}

}  // namespace platform
