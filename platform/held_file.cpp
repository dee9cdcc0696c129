#include "platform/held_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <vector>

#include "platform/file_io.h"
#include "platform/file_table.h"
#include "platform/files.h"
#include "platform/redo_record.h"
#include "platform/shifted_tail_record.h"

namespace platform {
namespace {

using file_table::OpenFile;

std::atomic<HeldFileRecords> records_when{HeldFileRecords::WHEN_A_KILL_COULD_TEAR};

// The record file is never reached through a symbolic link: a link planted there would send the
// record's bytes, and the emptying after each change, to the file it points to.
int open_record_file(const std::string& name, int flags) {
  int fd;
  do {
    fd = ::open(name.c_str(), flags | O_NOFOLLOW | O_CLOEXEC, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return -1;
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return -1;
  }
  return fd;
}

bool replay_to_file(int fd, const RedoRecord& r) {
  if (!file_io::write_all_at(fd, r.bytes, r.offset)) return false;
  struct stat st;
  if (fstat(fd, &st) != 0) return false;
  return st.st_size == r.new_length || ftruncate(fd, r.new_length) == 0;
}

// What a change does to data held in memory: the bytes go at the offset, then the data takes its
// new length.
void place_bytes(std::string& data, int64_t offset, std::string_view bytes, int64_t new_length) {
  const size_t at = static_cast<size_t>(offset);
  if (data.size() < at + bytes.size()) data.resize(at + bytes.size());
  data.replace(at, bytes.size(), bytes);
  data.resize(static_cast<size_t>(new_length));
}

// Empties the record file by wiping the first record's mark: no record follows a wiped one, and
// the file keeps its blocks, so the next record overwrites them instead of allocating anew.
bool clear_records(OpenFile& f) {
  static const char wiped[8] = {};
  if (!file_io::write_all_at(f.record_fd, std::string_view(wiped, sizeof wiped), 0)) return false;
  f.record_end = 0;
  return true;
}

int64_t record_size(const RedoRecord& r) {
  return static_cast<int64_t>(REDO_HEADER_SIZE + r.bytes.size() + REDO_TRAILER_SIZE);
}

// The whole records at the start of the record data, and in `consumed` the bytes they fill. A
// record of a shifted tail (only ever the first) is rebuilt into the whole tail from the file as
// it stands, kept in `rebuilt`; when it cannot be, it is passed over and the records behind it
// still count.
std::vector<RedoRecord> read_records(int fd, const struct stat& st, std::string_view data,
                                     std::string& rebuilt, int64_t& consumed) {
  std::vector<RedoRecord> records;
  ShiftedTail change;
  std::string_view shifted;
  consumed = 0;
  if (parse_shifted_tail_record(data, change, shifted)) {
    std::string file;
    size_t at = 0;
    if (change.inode == static_cast<uint64_t>(st.st_ino) &&
        file_io::read_sized(fd, st.st_size, file) &&
        rebuild_shifted_tail(change, shifted, file, rebuilt, at)) {
      records.push_back(
          {change.inode, change.offset, change.new_length(), std::string_view(rebuilt).substr(at)});
    }
    data.remove_prefix(shifted.size());
    consumed += static_cast<int64_t>(shifted.size());
  }
  for (const RedoRecord& r : parse_redo_records(data)) {
    records.push_back(r);
    consumed += record_size(r);
  }
  return records;
}

// Finishes the changes whose records wait beside the freshly locked file. The records that could
// not be put into the file are left in `unapplied` (and stay in the record file); records of
// another file (one that replaced the file at its name) are dropped.
// Gives whether the file may have changed.
bool recover(OpenFile& held, const struct stat& st, std::string& record_data, std::string& rebuilt,
             std::vector<RedoRecord>& unapplied) {
  held.record_fd = open_record_file(redo_record_name(held.name), O_RDWR);
  if (held.record_fd < 0) return false;
  struct stat rst;
  if (fstat(held.record_fd, &rst) != 0 || rst.st_size == 0) return false;
  file_io::read_sized(held.record_fd, rst.st_size, record_data);  // a damaged end is dropped
  int64_t consumed = 0;
  std::vector<RedoRecord> records = read_records(held.fd, st, record_data, rebuilt, consumed);
  size_t applied = 0;
  while (applied < records.size() && records[applied].inode == static_cast<uint64_t>(st.st_ino) &&
         replay_to_file(held.fd, records[applied]))
    ++applied;
  if (applied < records.size() && records[applied].inode == static_cast<uint64_t>(st.st_ino)) {
    unapplied.assign(records.begin() + static_cast<std::ptrdiff_t>(applied), records.end());
    held.record_end += consumed;
    return true;
  }
  held.record_end = static_cast<int64_t>(rst.st_size);
  clear_records(held);
  return applied > 0;
}

// Whether the open file still has a name: a file deleted, or replaced by another one renamed over
// it, has none left, and a change written to it would reach a file nobody can find. (A file
// renamed away keeps its name and its changes; comparing with the file at the old name would
// cost a path lookup on every change.)
bool still_named(const OpenFile& f) {
  struct stat st;
  return fstat(f.fd, &st) == 0 && st.st_nlink > 0;
}

// Whether a change needs a record first. A change that is one write within one page of the file
// and of memory, with nothing to cut behind it, cannot be torn by a kill; it still takes a record
// while records of failed changes wait, since the next open would replay those over it.
bool needs_record(const OpenFile& f, int64_t offset, const char* source, size_t count,
                  int64_t new_length) {
  switch (records_when.load()) {
    case HeldFileRecords::ALWAYS:
      return true;
    case HeldFileRecords::NEVER:
      return false;
    case HeldFileRecords::WHEN_A_KILL_COULD_TEAR:
      break;
  }
  static const int64_t page = sysconf(_SC_PAGESIZE) > 0 ? sysconf(_SC_PAGESIZE) : 4096;
  const int64_t end = offset + static_cast<int64_t>(count);
  // The bytes must lie within one page of memory too: a page of them read back into memory
  // during the write can end its copy early.
  const auto from = reinterpret_cast<uintptr_t>(source);
  const bool one_page =
      count > 0 && offset / page == (end - 1) / page &&
      from / static_cast<uintptr_t>(page) == (from + count - 1) / static_cast<uintptr_t>(page);
  return f.record_end != 0 || !one_page || new_length != std::max(f.length, end);
}

}  // namespace

HeldFileLoad open_held_file(const Text& path, Bytes& contents) {
  file_io::keep_file_size_signal_from_killing();
  HeldFileLoad out;
  struct stat st;
  int fd = open_regular_file(path, O_RDWR | O_CREAT, st);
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
  held.name = native_path(path);
  held.inode = static_cast<uint64_t>(st.st_ino);
  held.device = static_cast<uint64_t>(st.st_dev);
  std::string record_data, rebuilt;
  std::vector<RedoRecord> unapplied;
  const bool replayed = recover(held, st, record_data, rebuilt, unapplied);
  if ((replayed && fstat(fd, &st) != 0) || !file_io::read_sized(fd, st.st_size, contents)) {
    std::lock_guard<std::mutex> lock(file_table::guard());
    file_table::release(held);
    return out;
  }
  out.whole = true;
  held.length = st.st_size;
  for (const RedoRecord& r : unapplied) {
    place_bytes(contents, r.offset, r.bytes, r.new_length);
    out.unsynced_from = out.unsynced_from < 0 ? r.offset : std::min(out.unsynced_from, r.offset);
  }
  std::lock_guard<std::mutex> lock(file_table::guard());
  out.file = file_table::add(held);
  if (out.file == 0) file_table::release(held);
  return out;
}

namespace {

// Every record is written with a wiped mark behind it, which the next record written behind it
// overwrites: the records read at the next open end there, and never run on into what is left of
// older, longer records further on (whole ones among them, of changes long finished, which would
// undo every later change where they overlap).
const char END_MARK[8] = {};

// Writes the record of a change that stores its whole tail, behind the records already waiting.
bool append_tail_record(OpenFile& f, int64_t offset, std::string_view bytes, int64_t new_length) {
  RedoRecord record{f.inode, offset, new_length, bytes};
  RedoPieces pieces;
  make_redo_pieces(record, pieces);
  const iovec all[4] = {pieces.pieces[0],
                        pieces.pieces[1],
                        pieces.pieces[2],
                        {const_cast<char*>(END_MARK), sizeof END_MARK}};
  if (!file_io::write_all_at(f.record_fd, all, 4, f.record_end)) return false;
  f.record_end += record_size(record);
  return true;
}

// Whether a file size limit could cut a write reaching `end`: such a cut falls at any byte, not
// only between pages as a kill's does.
bool size_limit_below(int64_t end) {
  struct rlimit limit;
  return getrlimit(RLIMIT_FSIZE, &limit) != 0 ||
         (limit.rlim_cur != RLIM_INFINITY && limit.rlim_cur < static_cast<rlim_t>(end));
}

// The record of a shifted tail for this write, when it can stand for the whole tail: the write
// goes from the change to the new end of a file that equals what the last write left, with no
// other record waiting, and only a kill (cutting between pages) can interrupt it.
bool make_shifted_record(const OpenFile& f, int64_t offset, std::string_view bytes,
                         int64_t new_length, const TailShift* shift, std::string& out) {
  if (shift == nullptr || records_when.load() != HeldFileRecords::WHEN_A_KILL_COULD_TEAR ||
      f.record_end != 0 || f.length < 0 ||
      offset + static_cast<int64_t>(bytes.size()) != new_length ||
      new_length != f.length + shift->inserted - shift->removed ||
      offset + shift->removed > f.length || size_limit_below(std::max(f.length, new_length)))
    return false;
  static const int64_t page = sysconf(_SC_PAGESIZE) > 0 ? sysconf(_SC_PAGESIZE) : 4096;
  ShiftedTail change{f.inode,
                     offset,
                     shift->removed,
                     shift->inserted,
                     f.length,
                     page,
                     static_cast<int64_t>(reinterpret_cast<uintptr_t>(bytes.data()) %
                                          static_cast<uintptr_t>(page))};
  return make_shifted_tail_record(change, bytes, out);
}

}  // namespace

bool write_held_file(int32_t file, int64_t offset, std::string_view bytes, int64_t new_length,
                     const TailShift* shift) {
  std::lock_guard<std::mutex> lock(file_table::guard());
  OpenFile* f = file_table::find(file);
  if (!f || offset < 0 || new_length < 0) return false;
  if (f->fd < 0) {
    place_bytes(f->memory, offset, bytes, new_length);
    return true;
  }
  if (!f->name.empty() && !still_named(*f)) {
    errno = ENOENT;
    return false;
  }
  if (f->length < 0) {
    struct stat st;
    if (fstat(f->fd, &st) != 0) return false;
    f->length = st.st_size;
  }

  bool recorded = false, shifted = false;
  if (!f->name.empty() && needs_record(*f, offset, bytes.data(), bytes.size(), new_length)) {
    if (f->record_fd < 0 && !f->records_unavailable) {
      // A folder that takes no new file still lets the change through, unguarded.
      f->record_fd = open_record_file(redo_record_name(f->name), O_RDWR | O_CREAT | O_TRUNC);
      f->records_unavailable = f->record_fd < 0;
      f->record_end = 0;
    }
    if (f->record_fd >= 0) {
      // A change that moves a long tail records the change rather than the tail, when it can.
      std::string record;
      if (make_shifted_record(*f, offset, bytes, new_length, shift, record)) {
        const iovec all[2] = {{record.data(), record.size()},
                              {const_cast<char*>(END_MARK), sizeof END_MARK}};
        if (!file_io::write_all_at(f->record_fd, all, 2, 0)) return false;  // the file is untouched
        f->record_end = static_cast<int64_t>(record.size());
        shifted = true;
      } else if (!append_tail_record(*f, offset, bytes, new_length)) {
        return false;  // the file is untouched
      }
      recorded = true;
    }
  }

  const int64_t old_length = f->length;
  f->length = -1;  // unknown until every step has passed
  // A write that fails part way, unlike a kill, may stop at any byte, where a shifted tail's record
  // cannot rebuild the tail: the whole tail is recorded behind it, and replayed after it.
  auto failed = [&] {
    if (shifted) append_tail_record(*f, offset, bytes, new_length);
    return false;
  };
  if (!file_io::write_all_at(f->fd, bytes, offset)) return failed();
  const int64_t reached = std::max(old_length, offset + static_cast<int64_t>(bytes.size()));
  if (reached != new_length && ftruncate(f->fd, new_length) != 0) return failed();
  f->length = new_length;
  if (recorded) clear_records(*f);
  return true;
}

void set_held_file_records(HeldFileRecords when) { records_when.store(when); }

}  // namespace platform
