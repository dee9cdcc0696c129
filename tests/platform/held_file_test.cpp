// The held file's redo record: the open that takes the lock replays a whole waiting record into its
// own file when the file is one that record's cut write could have left, drops a record cut short
// or done, and keeps every other aside under a name of its own, saying so; a second holder never
// touches it. A change is recorded first, is finished before another is recorded over it, and
// fails when it cannot be recorded.
#include "platform/held_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "common/temp_folder.h"
#include "platform/file_faults.h"
#include "platform/files.h"
#include "platform/redo_record.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

class HeldFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = test_support::make_temp_folder("held_file_test");
    ASSERT_FALSE(dir_.empty());
    file_ = dir_ + "/held.ini";
    ASSERT_TRUE(test_support::write_disk_file(file_, "0123456789"));
  }
  void TearDown() override {
    set_file_fault(FileFault::NONE);
    test_support::remove_temp_folder(dir_);
  }

  // The identity the file at the name has now.
  FileIdentity identity() const {
    FileIdentity id;
    struct stat st;
    struct statx sx;
    EXPECT_EQ(stat(file_.c_str(), &st), 0);
    id.device = st.st_dev;
    id.inode = st.st_ino;
    if (statx(AT_FDCWD, file_.c_str(), 0, STATX_BTIME, &sx) == 0 &&
        (sx.stx_mask & STATX_BTIME) != 0) {
      id.birth_seconds = sx.stx_btime.tv_sec;
      id.birth_nanoseconds = sx.stx_btime.tv_nsec;
    }
    return id;
  }
  // A waiting record of a change of "0123456789" as the file is now, holding the bytes it
  // overwrites, as the records of a small file do.
  std::string record(int64_t offset, std::string_view bytes, int64_t new_length,
                     int64_t old_length = 10) const {
    const auto end = offset + static_cast<int64_t>(bytes.size());
    const bool in_place = new_length == old_length && end <= old_length;
    std::string old;
    if (offset <= old_length && (in_place ? end : old_length) <= 10)
      old = std::string("0123456789")
                .substr(static_cast<size_t>(offset),
                        static_cast<size_t>((in_place ? end : old_length) - offset));
    return record_of({identity(), offset, old_length, new_length, bytes, old});
  }
  static std::string record_of(const RedoRecord& r) {
    RedoPieces pieces;
    make_redo_pieces(r, pieces);
    std::string out;
    for (const iovec& piece : pieces.pieces)
      out.append(static_cast<const char*>(piece.iov_base), piece.iov_len);
    return out;
  }
  std::string records_file() const { return redo_record_name(file_); }
  std::string kept(int n) const { return records_file() + ".unapplied-" + std::to_string(n); }

  std::string dir_, file_;
};

TEST_F(HeldFileTest, TheOpenAppliesOnlyAWholeWaitingRecordOfACutThisFileCouldShow) {
  const std::string grow = record(8, "XYZ", 11), shrink = record(5, "X", 6);
  std::string damaged = record(2, "ab", 10), done = record(2, "ab", 10);
  damaged[REDO_HEADER_SIZE] ^= 1;
  done[REDO_STATE_AT] = REDO_DONE;
  FileIdentity other = identity();
  other.inode += 1;
  FileIdentity reborn = identity();
  reborn.birth_nanoseconds ^= 1;
  // A header whose count would have the open read far more than the record file holds.
  std::string huge_count = record(0, "ab", 10);
  huge_count[72 + 7] = 0x40;
  std::string old_kind = "REDO-SHF" + std::string(80, '\xff');
  enum Outcome { APPLIED, DROPPED, KEPT };
  struct Case {
    const char* name;
    std::string file;  // the file as the cut left it
    std::string records;
    const char* expected;
    Outcome outcome;
  } cases[] = {
      {"nothing written yet", "0123456789", record(2, "ab", 10), "01ab456789", APPLIED},
      {"written up to a cut", "01a3456789", record(2, "ab", 10), "01ab456789", APPLIED},
      {"the same length, changed by hand since", "01xy456789", record(2, "ab", 10), "01xy456789",
       KEPT},
      {"the same length, changed by hand behind a cut", "01a9456789", record(2, "ab", 10),
       "01a9456789", KEPT},
      {"shorter, changed by hand since", "01234x6789", shrink, "01234x6789", KEPT},
      {"a large file's, without the bytes it overwrites", "0123456789",
       record_of({identity(), 5, 10, 6, "X", ""}), "01234X", APPLIED},
      {"holding old bytes of another length", "0123456789",
       record_of({identity(), 5, 10, 6, "X", "567"}), "0123456789", KEPT},
      {"written, not yet cut", "01234X6789", shrink, "01234X", APPLIED},
      {"longer, cut past the old end", "01234567XYZ", record(8, "XYZW", 12), "01234567XYZW",
       APPLIED},
      {"written whole", "01234567XYZ", grow, "01234567XYZ", APPLIED},
      {"followed by the rest of a longer, older record", "0123456789", shrink + grow.substr(40),
       "01234X", APPLIED},
      {"done", "0123456789", done, "0123456789", DROPPED},
      {"cut short", "0123456789", grow.substr(0, grow.size() - 1), "0123456789", DROPPED},
      {"cut inside its header", "0123456789", grow.substr(0, 50), "0123456789", DROPPED},
      {"cut before its state, in room made for it", "0123456789",
       grow.substr(0, 5) + std::string(200, '\0'), "0123456789", DROPPED},
      {"room made for a record, nothing in it yet", "0123456789", std::string(200, '\0'),
       "0123456789", DROPPED},
      {"damaged", "0123456789", damaged, "0123456789", DROPPED},
      {"a count past the record file's end", "0123456789", huge_count, "0123456789", DROPPED},
      {"another file's", "0123456789", record_of({other, 2, 10, 10, "ab", "23"}), "0123456789",
       KEPT},
      {"a file born again under the same inode", "0123456789",
       record_of({reborn, 2, 10, 10, "ab", "23"}), "0123456789", KEPT},
      {"a section added by hand since", "0123456789\r\n[new]", record(2, "ab", 10),
       "0123456789\r\n[new]", KEPT},
      {"a shortened file changed by hand since", "012345", shrink, "012345", KEPT},
      {"a file cut short by hand since, up to bytes the record holds", "01a", record(2, "ab", 10),
       "01a", KEPT},
      {"a new length of 2^40", "0123456789", record(8, "XY", int64_t{1} << 40), "0123456789", KEPT},
      {"an offset past the end", "0123456789", record(20, "XY", 22), "0123456789", KEPT},
      {"an old length past the file's", "0123456789", record(2, "ab", 12, 12), "0123456789", KEPT},
      {"another kind of record", "0123456789", old_kind, "0123456789", KEPT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(test_support::write_disk_file(file_, c.file));
    ASSERT_TRUE(test_support::write_disk_file(records_file(), c.records));
    ::testing::internal::CaptureStderr();
    Bytes contents;
    HeldFileLoad load = open_held_file(file_, contents);
    const std::string said = ::testing::internal::GetCapturedStderr();
    ASSERT_NE(load.file, 0);
    EXPECT_TRUE(load.whole);
    EXPECT_EQ(contents, c.expected);
    EXPECT_EQ(test_support::read_disk_file(file_), c.expected);
    EXPECT_EQ(fs::exists(kept(1)), c.outcome == KEPT);
    EXPECT_EQ(said.empty(), c.outcome != KEPT) << said;
    if (c.outcome == KEPT) {
      EXPECT_EQ(test_support::read_disk_file(kept(1)), c.records);
      EXPECT_NE(said.find(kept(1)), std::string::npos) << said;
    }
    // A second open changes nothing, and a clean close leaves no record behind.
    close_open_file(load.file);
    load = open_held_file(file_, contents);
    EXPECT_EQ(test_support::read_disk_file(file_), c.expected);
    close_open_file(load.file);
    EXPECT_FALSE(fs::exists(records_file()));
    fs::remove(kept(1));
  }
}

TEST_F(HeldFileTest, ARecordKeptAsideIsNeverOverwrittenByALaterOne) {
  for (const char* bytes : {"ab", "cd"}) {
    ASSERT_TRUE(test_support::write_disk_file(file_, "0123456789 and more"));
    const std::string waiting = record(2, bytes, 10);
    ASSERT_TRUE(test_support::write_disk_file(records_file(), waiting));
    ::testing::internal::CaptureStderr();
    Bytes contents;
    HeldFileLoad load = open_held_file(file_, contents);
    ::testing::internal::GetCapturedStderr();
    close_open_file(load.file);
  }
  EXPECT_EQ(test_support::read_disk_file(kept(1)), record(2, "ab", 10));
  EXPECT_EQ(test_support::read_disk_file(kept(2)), record(2, "cd", 10));
  EXPECT_EQ(test_support::read_disk_file(file_), "0123456789 and more");
}

TEST_F(HeldFileTest, ASecondHolderNeitherReplaysNorRemovesTheRecord) {
  Bytes contents;
  HeldFileLoad first = open_held_file(file_, contents);
  ASSERT_NE(first.file, 0);
  // A change of the first holder, caught halfway: its record waits beside the file.
  const std::string waiting = record(0, "changed", 7);
  ASSERT_TRUE(test_support::write_disk_file(records_file(), waiting));
  HeldFileLoad second = open_held_file(file_, contents);
  EXPECT_EQ(second.file, 0);
  EXPECT_TRUE(second.whole);
  EXPECT_EQ(contents, "0123456789");
  EXPECT_EQ(test_support::read_disk_file(records_file()), waiting);
  EXPECT_EQ(test_support::read_disk_file(file_), "0123456789");
}

TEST_F(HeldFileTest, AChangeThatCannotBeRecordedIsNotMade) {
  const std::string target = dir_ + "/target";
  struct Case {
    const char* name;
    void (*take)(const std::string& record, const std::string& target);
  } cases[] = {
      {"a symbolic link",
       [](const std::string& r, const std::string& t) {
         ASSERT_EQ(symlink(t.c_str(), r.c_str()), 0);
       }},
      {"a folder", [](const std::string& r, const std::string&) { fs::create_directory(r); }},
      {"a pipe",
       [](const std::string& r, const std::string&) { ASSERT_EQ(mkfifo(r.c_str(), 0600), 0); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(test_support::write_disk_file(target, "precious"));
    c.take(records_file(), target);
    Bytes contents;
    HeldFileLoad load = open_held_file(file_, contents);
    ASSERT_NE(load.file, 0);
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(write_held_file(load.file, 0, "ab", 2));
    EXPECT_FALSE(write_held_file(load.file, 0, "ab", 2));
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find(records_file()), std::string::npos) << said;
    EXPECT_EQ(said.find(records_file()), said.rfind(records_file())) << "said once: " << said;
    EXPECT_EQ(test_support::read_disk_file(file_), "0123456789");
    close_open_file(load.file);
    EXPECT_EQ(test_support::read_disk_file(target), "precious");
    fs::remove(records_file());
  }
}

TEST_F(HeldFileTest, WritesGoFromTheOffsetAndCutOnlyWhatIsLeftOver) {
  Bytes contents;
  HeldFileLoad load = open_held_file(file_, contents);
  ASSERT_NE(load.file, 0);
  struct Step {
    int64_t offset;
    const char* bytes;
    int64_t new_length;
    const char* expected;
    bool taken = true;
  } steps[] = {{3, "ab", 10, "012ab56789"},
               {8, "XYZW", 12, "012ab567XYZW"},
               {2, "-", 3, "01-"},
               {3, "", 3, "01-"},
               {4, "a", 5, "01-", false},    // a hole before the bytes
               {1, "a", 4, "01-", false},    // a hole behind them
               {1, "abc", 2, "01-", false},  // a cut into them
               {0, "", 0, ""}};
  for (const Step& s : steps) {
    EXPECT_EQ(write_held_file(load.file, s.offset, s.bytes, s.new_length), s.taken) << s.expected;
    EXPECT_EQ(test_support::read_disk_file(file_), s.expected);
  }
  EXPECT_TRUE(close_open_file(load.file));
  EXPECT_FALSE(write_held_file(load.file, 0, "x", 1)) << "a closed number";
  EXPECT_EQ(test_support::read_disk_file(file_), "");
}

// A change that did not reach the file whole waits in its record; the next change finishes it
// before recording itself over it, and a change whose record cannot be marked done fails with the
// file right.
TEST_F(HeldFileTest, AFailedChangeIsFinishedBeforeTheNextIsRecorded) {
  Bytes contents;
  HeldFileLoad load = open_held_file(file_, contents);
  ASSERT_NE(load.file, 0);
  set_file_fault(FileFault::WRITE_SHORT, 1);  // the record passes, the file's write stops halfway
  EXPECT_FALSE(write_held_file(load.file, 2, "abcdef", 8));
  EXPECT_EQ(test_support::read_disk_file(file_), "01abc56789");
  set_file_fault(FileFault::WRITE_NO_SPACE, 0);  // finishing it fails: nothing else is written
  EXPECT_FALSE(write_held_file(load.file, 9, "Z", 10));
  EXPECT_EQ(test_support::read_disk_file(file_), "01abc56789");
  set_file_fault(FileFault::WRITE_NO_SPACE, 3);  // finished, recorded and written; the mark fails
  EXPECT_FALSE(write_held_file(load.file, 7, "Z", 8));
  EXPECT_EQ(test_support::read_disk_file(file_), "01abcdeZ");
  EXPECT_TRUE(write_held_file(load.file, 0, "y", 8));
  EXPECT_EQ(test_support::read_disk_file(file_), "y1abcdeZ");
  close_open_file(load.file);
  EXPECT_FALSE(fs::exists(records_file()));
}

TEST_F(HeldFileTest, ARecordOfAChangeThatFailedAtTheCloseIsFinishedAtTheNextOpen) {
  Bytes contents;
  HeldFileLoad load = open_held_file(file_, contents);
  ASSERT_NE(load.file, 0);
  set_file_fault(FileFault::WRITE_SHORT, 1);
  EXPECT_FALSE(write_held_file(load.file, 2, "abcdef", 8));
  close_open_file(load.file);
  EXPECT_EQ(test_support::read_disk_file(file_), "01abc56789");
  load = open_held_file(file_, contents);
  EXPECT_EQ(contents, "01abcdef");
  EXPECT_EQ(test_support::read_disk_file(file_), "01abcdef");
  close_open_file(load.file);
  EXPECT_FALSE(fs::exists(records_file()));
}

}  // namespace
}  // namespace platform
