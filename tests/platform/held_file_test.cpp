// The held file's redo records: the open that takes the lock finishes the changes whose records
// are whole, in order, and drops a record cut short, damaged or made for another file; a second
// holder never touches them.
#include "platform/held_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "common/temp_folder.h"
#include "platform/file_faults.h"
#include "platform/files.h"
#include "platform/redo_record.h"

namespace platform {
namespace {

class HeldFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = test_support::make_temp_folder("held_file_test");
    ASSERT_FALSE(dir_.empty());
    file_ = dir_ + "/held.ini";
    ASSERT_TRUE(test_support::write_disk_file(file_, "0123456789"));
    struct stat st;
    ASSERT_EQ(stat(file_.c_str(), &st), 0);
    inode_ = st.st_ino;
  }
  void TearDown() override {
    set_file_fault(FileFault::NONE);
    set_held_file_records(HeldFileRecords::WHEN_A_KILL_COULD_TEAR);
    test_support::remove_temp_folder(dir_);
  }

  std::string record(int64_t offset, std::string_view bytes, int64_t new_length,
                     uint64_t inode = 0) const {
    RedoPieces pieces;
    make_redo_pieces({inode ? inode : inode_, offset, new_length, bytes}, pieces);
    std::string out;
    for (const iovec& piece : pieces.pieces)
      out.append(static_cast<const char*>(piece.iov_base), piece.iov_len);
    return out;
  }
  std::string records_file() const { return redo_record_name(file_); }

  std::string dir_, file_;
  uint64_t inode_ = 0;
};

TEST_F(HeldFileTest, WholeRecordsAreReplayedInOrderAndOthersDropped) {
  const std::string grow = record(8, "XYZ", 11), shrink = record(5, "X", 6);
  std::string damaged = record(2, "ab", 10);
  damaged[REDO_HEADER_SIZE] ^= 1;
  struct Case {
    const char* name;
    std::string records;
    const char* expected;
  } cases[] = {
      {"in place", record(2, "ab", 10), "01ab456789"},
      {"longer", grow, "01234567XYZ"},
      {"shorter", shrink, "01234X"},
      {"two in order", shrink + record(6, "YZ", 8), "01234XYZ"},
      {"cut short", grow.substr(0, grow.size() - 1), "0123456789"},
      {"whole, then cut short", shrink + grow.substr(0, 20), "01234X"},
      {"damaged", damaged, "0123456789"},
      {"for another file", record(2, "ab", 10, inode_ + 1), "0123456789"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(test_support::write_disk_file(file_, "0123456789"));
    ASSERT_TRUE(test_support::write_disk_file(records_file(), c.records));
    Bytes contents;
    HeldFileLoad load = open_held_file(file_, contents);
    ASSERT_NE(load.file, 0);
    EXPECT_TRUE(load.whole);
    EXPECT_EQ(load.unsynced_from, -1);
    EXPECT_EQ(contents, c.expected);
    EXPECT_EQ(test_support::read_disk_file(file_), c.expected);
    EXPECT_TRUE(parse_redo_records(test_support::read_disk_file(records_file())).empty());
    close_open_file(load.file);
    EXPECT_FALSE(std::filesystem::exists(records_file()));
  }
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
  // The first holder ends without finishing it; the next holder does.
  close_open_file(first.file);
  HeldFileLoad third = open_held_file(file_, contents);
  ASSERT_NE(third.file, 0);
  EXPECT_EQ(contents, "changed");
  close_open_file(third.file);
}

TEST_F(HeldFileTest, ASymbolicLinkAtTheRecordIsNotFollowed) {
  const std::string target = dir_ + "/target";
  ASSERT_TRUE(test_support::write_disk_file(target, "precious"));
  ASSERT_EQ(symlink(target.c_str(), records_file().c_str()), 0);
  Bytes contents;
  HeldFileLoad load = open_held_file(file_, contents);
  ASSERT_NE(load.file, 0);
  EXPECT_TRUE(write_held_file(load.file, 0, "ab", 2));  // the change goes through, unguarded
  EXPECT_EQ(test_support::read_disk_file(file_), "ab");
  close_open_file(load.file);
  EXPECT_EQ(test_support::read_disk_file(target), "precious");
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
  } steps[] = {{3, "ab", 10, "012ab56789"},
               {8, "XYZW", 12, "012ab567XYZW"},
               {2, "-", 3, "01-"},
               {3, "", 3, "01-"},
               {0, "", 0, ""}};
  for (const Step& s : steps) {
    EXPECT_TRUE(write_held_file(load.file, s.offset, s.bytes, s.new_length)) << s.expected;
    EXPECT_EQ(test_support::read_disk_file(file_), s.expected);
  }
  EXPECT_TRUE(close_open_file(load.file));
  EXPECT_FALSE(write_held_file(load.file, 0, "x", 1)) << "a closed number";
  EXPECT_EQ(test_support::read_disk_file(file_), "");
}

TEST_F(HeldFileTest, OnlyAChangeAKillCouldTearIsRecorded) {
  // A kill cuts a write only between pages, of the file or of the memory the bytes come from, so a
  // change within one page of each with nothing to cut behind it goes without a record; every
  // other change is recorded first. The bytes are written from a chosen place in a page of memory.
  const int64_t page = sysconf(_SC_PAGESIZE);
  const int64_t length = 3 * page - 100;  // the last page part full
  const std::string start(static_cast<size_t>(length), 'a');
  struct Case {
    const char* name;
    int64_t offset;
    std::string bytes;
    int64_t new_length;
    bool recorded;
    int64_t in_memory_page = 0;
  } cases[] = {
      {"the same length inside a page", page + 10, "bbbb", length, false},
      {"a longer tail inside the last page", length - 8, std::string(16, 'c'), length + 8, false},
      {"a line added at the end", length, "\r\nk=v", length + 5, false},
      {"bytes across a page boundary", page - 2, "dddd", length, true},
      {"bytes across a page boundary of memory", page + 10, "gggg", length, true, page - 2},
      {"a tail moved over two pages", page - 8,
       std::string(static_cast<size_t>(length + 1 - (page - 8)), 'e'), length + 1, true},
      {"a shorter file", length - 4, "ff", length - 2, true},
  };
  std::vector<char> memory(static_cast<size_t>(4 * page));
  char* aligned = memory.data() + (page - reinterpret_cast<uintptr_t>(memory.data()) % page) % page;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(records_file());
    ASSERT_TRUE(test_support::write_disk_file(file_, start));
    Bytes contents;
    HeldFileLoad load = open_held_file(file_, contents);
    ASSERT_NE(load.file, 0);
    char* source = aligned + c.in_memory_page;
    std::copy(c.bytes.begin(), c.bytes.end(), source);
    EXPECT_TRUE(write_held_file(load.file, c.offset, std::string_view(source, c.bytes.size()),
                                c.new_length));
    EXPECT_EQ(std::filesystem::exists(records_file()), c.recorded);
    std::string expected = start;
    expected.resize(static_cast<size_t>(std::max<int64_t>(c.offset + c.bytes.size(), length)));
    expected.replace(static_cast<size_t>(c.offset), c.bytes.size(), c.bytes);
    expected.resize(static_cast<size_t>(c.new_length));
    EXPECT_EQ(test_support::read_disk_file(file_), expected);
    close_open_file(load.file);
  }
}

// Records of changes that failed wait one behind the other; once a change goes through they are
// all finished. A record written later at the start of the record file, as long as the first of
// them, must not run on into the finished ones behind it: replayed, they would undo the changes
// made since.
TEST_F(HeldFileTest, RecordsOfFinishedChangesAreNeverReplayedAgain) {
  Bytes contents;
  HeldFileLoad load = open_held_file(file_, contents);
  ASSERT_NE(load.file, 0);
  set_held_file_records(HeldFileRecords::ALWAYS);
  for (const char* bytes : {"ab", "cd"}) {
    set_file_fault(FileFault::WRITE_NO_SPACE, 1);  // the record passes, the file's write fails
    EXPECT_FALSE(write_held_file(load.file, 2, bytes, 10));
  }
  EXPECT_TRUE(write_held_file(load.file, 2, "ef", 10));
  set_held_file_records(HeldFileRecords::NEVER);
  EXPECT_TRUE(write_held_file(load.file, 2, "zz", 10));
  set_held_file_records(HeldFileRecords::ALWAYS);
  set_file_fault(FileFault::WRITE_NO_SPACE, 1);
  EXPECT_FALSE(write_held_file(load.file, 7, "gh", 10));
  EXPECT_EQ(test_support::read_disk_file(file_), "01zz456789");
  close_open_file(load.file);

  load = open_held_file(file_, contents);
  ASSERT_NE(load.file, 0);
  EXPECT_EQ(contents, "01zz456gh9");
  EXPECT_EQ(test_support::read_disk_file(file_), "01zz456gh9");
  close_open_file(load.file);
}

}  // namespace
}  // namespace platform
