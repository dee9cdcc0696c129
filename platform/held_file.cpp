#include "platform/held_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

#include "platform/file_io.h"
#include "platform/file_table.h"
#include "platform/files.h"
#include "platform/redo_record.h"

namespace platform {
namespace {

using file_table::OpenFile;

// The record file is never reached through a symbolic link: a link planted there would send the
// record's bytes to the file it points to.
int open_record_file(const std::string& name, int flags) {
  int fd;
  do {
    fd = ::open(name.c_str(), flags | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return -1;
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    errno = EEXIST;
    return -1;
  }
  return fd;
}

FileIdentity identity_of(int fd, const struct stat& st) {
  FileIdentity id;
  id.device = static_cast<uint64_t>(st.st_dev);
  id.inode = static_cast<uint64_t>(st.st_ino);
  struct statx sx;
  if (statx(fd, "", AT_EMPTY_PATH, STATX_BTIME, &sx) == 0 && (sx.stx_mask & STATX_BTIME) != 0) {
    id.birth_seconds = sx.stx_btime.tv_sec;
    id.birth_nanoseconds = sx.stx_btime.tv_nsec;
  }
  return id;
}

// The file's identity, read once: the open file stays the same file, so what it was bound to at
// the first record holds for every later one.
void know_identity(OpenFile& f, const struct stat& st) {
  if (f.identity_known) return;
  f.identity = identity_of(f.fd, st);
  f.identity_known = true;
}

// Whether a file of `old_length` bytes can take `count` bytes at `offset` and then `new_length`:
// no hole before the bytes, none after them, and no cut into them.
bool fits(int64_t old_length, int64_t offset, uint64_t count, int64_t new_length) {
  if (offset < 0 || offset > old_length || new_length < 0 ||
      count > static_cast<uint64_t>(INT64_MAX - offset))
    return false;
  const int64_t end = offset + static_cast<int64_t>(count);
  return end <= new_length && new_length <= std::max(old_length, end);
}

// The write itself, on a file now `length` bytes long: the bytes, then the cut when the file
// stays longer than the new length.
bool write_in_place(int fd, int64_t length, int64_t offset, std::string_view bytes,
                    int64_t new_length) {
  if (!file_io::write_all_at(fd, bytes, offset)) return false;
  const int64_t reached = std::max(length, offset + static_cast<int64_t>(bytes.size()));
  return reached == new_length || ftruncate(fd, new_length) == 0;
}

// What a change does to data held in memory: the bytes go at the offset, then the data takes its
// new length.
void place_bytes(std::string& data, int64_t offset, std::string_view bytes, int64_t new_length) {
  const size_t at = static_cast<size_t>(offset);
  if (data.size() < at + bytes.size()) data.resize(at + bytes.size());
  data.replace(at, bytes.size(), bytes);
  data.resize(static_cast<size_t>(new_length));
}

bool mark_done(const OpenFile& f) {
  if (f.record_map != nullptr) {
    const iovec mark{const_cast<char*>(&REDO_DONE), 1};
    return file_io::copy_all_to(f.record_map + REDO_STATE_AT, &mark, 1);
  }
  return file_io::write_all_at(f.record_fd, std::string_view(&REDO_DONE, 1), REDO_STATE_AT);
}

// Whether the record file's blocks, once allocated, are written in place: on a file system that
// copies on write (btrfs, ...), a page of a mapping that finds no room on a full disk ends the
// process, where a write would only fail.
bool writes_in_place(int fd) {
  struct statfs fs;
  if (fstatfs(fd, &fs) != 0) return false;
  switch (static_cast<uint32_t>(fs.f_type)) {
    case 0xEF53:      // ext2, ext3, ext4
    case 0x58465342:  // XFS
    case 0x01021994:  // tmpfs
      return true;
    default:
      return false;
  }
}

// Maps at least `needed` bytes of the record file, its blocks allocated first (a page of a mapping
// that finds no room on the disk would end the process). False where the file system cannot
// allocate, map or overwrite them in place: the record is then written with a system call.
bool map_records(OpenFile& f, size_t needed) {
  if (needed <= f.record_room) return true;
  if (f.record_unmappable) return false;
  if (f.record_map == nullptr && !writes_in_place(f.record_fd)) {
    f.record_unmappable = true;
    return false;
  }
  constexpr size_t STEP = 64 * 1024;
  const size_t room = (std::max(needed, 2 * f.record_room) + STEP - 1) / STEP * STEP;
  if (fallocate(f.record_fd, 0, 0, static_cast<off_t>(room)) != 0) {
    f.record_unmappable = errno == EOPNOTSUPP;  // else the disk may have room again later
    return false;
  }
  void* map = mmap(nullptr, room, PROT_READ | PROT_WRITE, MAP_SHARED, f.record_fd, 0);
  if (map == MAP_FAILED) {
    f.record_unmappable = true;
    return false;
  }
  if (f.record_map != nullptr) munmap(f.record_map, f.record_room);
  f.record_map = static_cast<char*>(map);
  f.record_room = room;
  return true;
}

void keep_pending(OpenFile& f, int64_t offset, std::string_view bytes, int64_t new_length) {
  f.pending = true;
  f.pending_offset = offset;
  f.pending_bytes.assign(bytes);
  f.pending_length = new_length;
}

// The held file's copy in memory follows a change that reached the file, while it is small.
void follow_copy(OpenFile& f, int64_t offset, std::string_view bytes, int64_t new_length) {
  if (!f.copy_known) return;
  if (new_length > file_table::FILE_COPY_LIMIT) {
    f.copy_known = false;
    f.copy = std::string();
    return;
  }
  place_bytes(f.copy, offset, bytes, new_length);
}

enum class Verdict { NOTHING, APPLY, KEEP_ASIDE };

// What to do with the record beside a freshly locked file `length` bytes long. Every number is
// checked against the two files' sizes before anything is read on its word. `why` says what
// stands in the way of a record that is kept aside.
Verdict judge(const OpenFile& held, int64_t record_size, int64_t length, RedoRecord& r,
              std::string& data, const char*& why) {
  why = "it is not a change record this program writes";
  if (record_size < static_cast<int64_t>(REDO_HEADER_SIZE)) return Verdict::NOTHING;  // cut
  std::string header;
  if (!file_io::read_at(held.record_fd, 0, REDO_HEADER_SIZE, header)) {
    why = "it cannot be read";
    return Verdict::KEEP_ASIDE;
  }
  uint64_t count = 0, old_count = 0;
  switch (parse_redo_header(header, r, count, old_count)) {
    case RedoHeader::NOT_A_RECORD:
      return Verdict::KEEP_ASIDE;
    case RedoHeader::CUT:
    case RedoHeader::DONE:
      return Verdict::NOTHING;
    case RedoHeader::WAITING:
      break;
  }
  // A record whose bytes or checksum never all reached the record file was cut while it was
  // written: its change had not touched the file.
  const auto room = static_cast<uint64_t>(record_size) - REDO_HEADER_SIZE - REDO_TRAILER_SIZE;
  if (record_size < static_cast<int64_t>(REDO_HEADER_SIZE + REDO_TRAILER_SIZE) || count > room ||
      old_count > room - count)
    return Verdict::NOTHING;
  const uint64_t stored = count + old_count;
  if (!file_io::read_at(held.record_fd, REDO_HEADER_SIZE,
                        static_cast<int64_t>(stored + REDO_TRAILER_SIZE), data) ||
      data.size() != stored + REDO_TRAILER_SIZE)
    return Verdict::NOTHING;
  if (!redo_checksum_matches(header, std::string_view(data).substr(0, stored),
                             std::string_view(data).substr(stored)))
    return Verdict::NOTHING;
  r.bytes = std::string_view(data).substr(0, count);
  r.old_bytes = std::string_view(data).substr(count, old_count);

  if (r.file != held.identity) {
    why = "it belongs to another file, or to one that was at this name before";
    return Verdict::KEEP_ASIDE;
  }
  why = "the file has changed since";
  if (!fits(r.old_length, r.offset, count, r.new_length)) return Verdict::KEEP_ASIDE;
  const int64_t end = r.offset + static_cast<int64_t>(count);
  // A change within the file's length overwrites its own bytes' length; any other, the file from
  // the offset on. The bytes it overwrites are in the record where the writer knew them.
  const bool in_place = r.new_length == r.old_length && end <= r.old_length;
  const int64_t overwritten = in_place ? static_cast<int64_t>(count) : r.old_length - r.offset;
  const bool old_known = old_count == static_cast<uint64_t>(overwritten);
  if (old_count != 0 && !old_known) return Verdict::KEEP_ASIDE;
  // While its write runs the file never gets shorter than it was, nor longer than the written
  // end; the cut to the new length comes last.
  if (length != r.new_length && (length < r.old_length || length > std::max(r.old_length, end)))
    return Verdict::KEEP_ASIDE;
  std::string region;
  const int64_t reach = in_place ? end : length;
  if (!file_io::read_at(held.fd, r.offset, reach - r.offset, region) ||
      static_cast<int64_t>(region.size()) != reach - r.offset) {
    why = "the file cannot be read";
    return Verdict::KEEP_ASIDE;
  }
  // The file holds the record's bytes up to some cut, the old bytes behind it, and a length that
  // the same cut leaves; or all of the new bytes and the new length.
  const auto matched = static_cast<int64_t>(
      std::mismatch(region.begin(), region.end(), r.bytes.begin(), r.bytes.end()).first -
      region.begin());
  if (!in_place && matched == static_cast<int64_t>(count) && length == r.new_length)
    return Verdict::APPLY;
  if (length != r.old_length)  // the write reached past the old end: new bytes up to the cut
    return !in_place && length - r.offset <= matched ? Verdict::APPLY : Verdict::KEEP_ASIDE;
  if (!old_known) return Verdict::APPLY;  // a large file's record: its length is all it tells
  // The old bytes stand from the cut on: from where they match to the end.
  const auto unmatched =
      std::mismatch(region.rbegin(), region.rend(), r.old_bytes.rbegin(), r.old_bytes.rend());
  const auto old_from = static_cast<int64_t>(region.rend() - unmatched.first);
  return static_cast<int64_t>(region.size()) == overwritten && old_from <= matched
             ? Verdict::APPLY
             : Verdict::KEEP_ASIDE;
}

// Moves a record that cannot be applied out of the way, under a name that says so and that no
// other record has taken.
void keep_aside(OpenFile& held, const char* why) {
  const std::string name = redo_record_name(held.name);
  std::string kept;
  bool moved = false;
  for (int n = 1; n < 1000 && !moved; ++n) {
    kept = name + ".unapplied-" + std::to_string(n);
    if (renameat2(AT_FDCWD, name.c_str(), AT_FDCWD, kept.c_str(), RENAME_NOREPLACE) == 0) {
      moved = true;
    } else if (errno == EINVAL || errno == ENOSYS) {
      // A file system that cannot rename without replacing: a second name, then the first goes.
      moved = link(name.c_str(), kept.c_str()) == 0 && unlink(name.c_str()) == 0;
      if (!moved && errno != EEXIST) break;
    } else if (errno != EEXIST) {
      break;
    }
  }
  ::close(held.record_fd);
  held.record_fd = -1;
  if (moved) {
    std::fprintf(stderr,
                 "The change recorded in \"%s\" was not applied to \"%s\": %s. The record is kept "
                 "as \"%s\"; the file is used as found.\n",
                 name.c_str(), held.name.c_str(), why, kept.c_str());
  } else {
    // Writing a record would wipe it: no change is made in the file.
    held.records_blocked = true;
    std::fprintf(stderr,
                 "The change recorded in \"%s\" was not applied to \"%s\": %s, and it cannot be "
                 "moved aside (%s). The file is used as found; changes are not written to it "
                 "until the record is moved away.\n",
                 name.c_str(), held.name.c_str(), why, std::strerror(errno));
  }
}

// Finishes or sets aside the change whose record waits beside the freshly locked file. Gives
// whether it wrote the file.
bool recover(OpenFile& held) {
  held.record_fd = open_record_file(redo_record_name(held.name), O_RDWR);
  if (held.record_fd < 0) return false;  // none, or not a file: nothing of this program's
  struct stat rst, st;
  if (fstat(held.record_fd, &rst) != 0 || fstat(held.fd, &st) != 0) return false;
  know_identity(held, st);
  RedoRecord r;
  std::string data;
  const char* why = "";
  switch (judge(held, rst.st_size, st.st_size, r, data, why)) {
    case Verdict::NOTHING:
      return false;
    case Verdict::KEEP_ASIDE:
      keep_aside(held, why);
      return false;
    case Verdict::APPLY:
      break;
  }
  if (!write_in_place(held.fd, st.st_size, r.offset, r.bytes, r.new_length)) {
    keep_pending(held, r.offset, r.bytes, r.new_length);  // tried again at the next change
    return true;
  }
  mark_done(held);  // else the record stays waiting, and replaying it again changes nothing
  return true;
}

// Writes the record of a change at the start of the record file.
bool record_change(OpenFile& f, const RedoRecord& record) {
  if (f.records_blocked) {
    errno = EEXIST;
    return false;
  }
  if (f.record_fd < 0) {
    const std::string name = redo_record_name(f.name);
    f.record_fd = open_record_file(name, O_RDWR | O_CREAT);
    if (f.record_fd < 0) {
      if (!f.record_warned)
        std::fprintf(stderr,
                     "The change record \"%s\" cannot be written (%s): changes of \"%s\" are not "
                     "made in it.\n",
                     name.c_str(), std::strerror(errno), f.name.c_str());
      f.record_warned = true;
      return false;
    }
  }
  RedoPieces pieces;
  make_redo_pieces(record, pieces);
  const size_t size =
      REDO_HEADER_SIZE + record.bytes.size() + record.old_bytes.size() + REDO_TRAILER_SIZE;
  if (map_records(f, size)) return file_io::copy_all_to(f.record_map, pieces.pieces.data(), 4);
  return file_io::write_all_at(f.record_fd, pieces.pieces.data(), 4, 0);
}

}  // namespace

namespace file_table {

bool change_file(OpenFile& f, int64_t offset, std::string_view bytes, int64_t new_length) {
  if (f.fd < 0) {
    if (offset < 0 || new_length < 0) return false;
    place_bytes(f.memory, offset, bytes, new_length);
    return true;
  }
  struct stat st;
  if (fstat(f.fd, &st) != 0) return false;
  // A file deleted, or replaced by another one renamed over it, has no name left, and a change
  // written to it would reach a file nobody can find. (A file renamed away keeps its name and
  // its changes.)
  if (!f.name.empty() && st.st_nlink == 0) {
    errno = ENOENT;
    return false;
  }
  if (f.pending) {
    if (!write_in_place(f.fd, st.st_size, f.pending_offset, f.pending_bytes, f.pending_length) ||
        fstat(f.fd, &st) != 0)
      return false;
    f.pending = false;
    follow_copy(f, f.pending_offset, f.pending_bytes, f.pending_length);
    f.pending_bytes = std::string();
  }
  if (!fits(st.st_size, offset, bytes.size(), new_length)) {
    errno = EINVAL;
    return false;
  }
  if (f.name.empty()) return write_in_place(f.fd, st.st_size, offset, bytes, new_length);
  // The record holds what the change overwrites where the file's copy in memory tells it.
  const int64_t end = offset + static_cast<int64_t>(bytes.size());
  const bool in_place = new_length == st.st_size && end <= st.st_size;
  const bool copy_known = f.copy_known && static_cast<int64_t>(f.copy.size()) == st.st_size;
  const std::string_view old_bytes =
      copy_known ? std::string_view(f.copy).substr(
                       static_cast<size_t>(offset),
                       static_cast<size_t>((in_place ? end : st.st_size) - offset))
                 : std::string_view();
  know_identity(f, st);
  if (!record_change(f, RedoRecord{f.identity, offset, st.st_size, new_length, bytes, old_bytes}))
    return false;  // the file is untouched
  if (!write_in_place(f.fd, st.st_size, offset, bytes, new_length)) {
    keep_pending(f, offset, bytes, new_length);
    return false;  // the copy is what the file holds once the change is finished
  }
  follow_copy(f, offset, bytes, new_length);
  return mark_done(f);
}

}  // namespace file_table

HeldFileLoad open_held_file(const Text& path, Bytes& contents) {
  file_io::keep_file_size_signal_from_killing();
  HeldFileLoad out;
  struct stat st;
  std::string name = native_path(path);
  int fd = open_regular_named(name, O_RDWR | O_CREAT, st);
  if (fd < 0) {
    // Read-only, or in a folder that cannot take it: read what there is; nothing is held.
    out.whole = read_whole_file_into(path, contents) == ReadOutcome::COMPLETE;
    return out;
  }
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    // Another copy holds it, and with it any record beside it: read the file, touch nothing.
    out.whole = file_io::read_sized(fd, st.st_size, contents);
    ::close(fd);
    return out;
  }
  OpenFile held;
  held.fd = fd;
  held.name = std::move(name);
  // The file's size is known from the open unless a replay wrote the file.
  if ((recover(held) && fstat(fd, &st) != 0) || !file_io::read_sized(fd, st.st_size, contents)) {
    std::lock_guard<std::mutex> lock(file_table::guard());
    file_table::release(held);
    return out;
  }
  out.whole = true;
  if (!held.pending && st.st_size <= file_table::FILE_COPY_LIMIT) {
    held.copy = contents;
    held.copy_known = true;
  }
  if (held.pending) {
    place_bytes(contents, held.pending_offset, held.pending_bytes, held.pending_length);
    out.unsynced_from = held.pending_offset;
  }
  std::lock_guard<std::mutex> lock(file_table::guard());
  out.file = file_table::add(held);
  if (out.file == 0) file_table::release(held);
  return out;
}

bool write_held_file(int32_t file, int64_t offset, std::string_view bytes, int64_t new_length) {
  std::lock_guard<std::mutex> lock(file_table::guard());
  OpenFile* f = file_table::find(file);
  return f != nullptr && file_table::change_file(*f, offset, bytes, new_length);
}

}  // namespace platform
