/*
 * Tests the platform file layer, where files are reached through int32 numbers and 0 means a
 * failed open. A plain `open_file_shared(p)` takes a hold: it creates a missing file, keeps
 * existing bytes, and refuses other writers and plain opens, including those from a forked
 * process. A read-only open with `FILE_SHARE_ANY` can still read. Each test gets its own temp
 * folder. The fixture's helpers read and write the disk through `native_path`, so checks see the
 * real bytes rather than the layer's view.
 */
#include "platform/files.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "common/temp_folder.h"
#include "platform/byte_buffer.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

class FilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = test_support::make_temp_folder("files_test");
    ASSERT_FALSE(dir_.empty());
  }
  void TearDown() override { test_support::remove_temp_folder(dir_); }

  Text path(const char* name) const { return dir_ + "/" + name; }
  // Reads straight from disk, so a check holds even while the layer keeps the file open.
  static std::string disk(const Text& p) { return test_support::read_disk_file(native_path(p)); }
  static void put(const Text& p, const std::string& bytes) {
    test_support::write_disk_file(native_path(p), bytes);
  }

  std::string dir_;
};

TEST_F(FilesTest, HeldFileLetsOthersReadButNotWrite) {
  Text p = path("held.ini");
  put(p, "abc");
  int32_t held = open_file_shared(p);
  ASSERT_NE(held, 0);
  // The hold must not truncate: "abc" written before the open is still there.
  EXPECT_EQ(disk(p), "abc");  // kept, not truncated
  EXPECT_EQ(read_whole_file(p), "abc");
  EXPECT_FALSE(write_whole_file(p, "zz"));
  // A second plain open of a held file fails, and so does a read-write open even with
  // `FILE_SHARE_ANY`.
  EXPECT_EQ(open_file_shared(p), 0);
  EXPECT_EQ(open_file_shared(p, FILE_MODE_READ_WRITE, FILE_SHARE_ANY), 0);
  int32_t reader = open_file_shared(p, FILE_MODE_READ, FILE_SHARE_ANY);
  EXPECT_NE(reader, 0);
  EXPECT_EQ(read_line_from_file(reader), "abc");
  close_open_file(reader);
  EXPECT_EQ(disk(p), "abc");
  EXPECT_TRUE(close_open_file(held));
  // Closing an already closed number reports false instead of closing anything twice.
  EXPECT_FALSE(close_open_file(held));
  // Once the hold is gone, whole-file writes are accepted again.
  EXPECT_TRUE(write_whole_file(p, "zz"));
  EXPECT_EQ(disk(p), "zz");
}

TEST_F(FilesTest, AnotherCopyOfTheProgramHonoursTheHold) {
  Text p = path("held.ini");
  // The file does not exist yet, so this open creates it empty; `held` keeps it held across the
  // fork.
  int32_t held = open_file_shared(p);
  ASSERT_NE(held, 0);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The empty read cannot tell refusal from an empty file; the length check after the wait shows
    // the refused write left nothing.
    bool denied =
        open_file_shared(p) == 0 && !write_whole_file(p, "x") && read_whole_file(p).empty();
    // `_exit` ends the child at once, so it never runs the rest of the test or the framework's
    // exit handlers.
    _exit(denied ? 0 : 1);
  }
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(open_file_length(held), 0);
  close_open_file(held);
}

TEST_F(FilesTest, MissingFileIsCreatedAndUnreachableOnesGiveZero) {
  Text p = path("new.ini");
  int32_t held = open_file_shared(p);
  ASSERT_NE(held, 0);
  EXPECT_TRUE(fs::exists(p));
  EXPECT_EQ(open_file_length(held), 0);
  close_open_file(held);
  EXPECT_EQ(open_file_shared(path("no/such/dir.ini")), 0);
  EXPECT_EQ(open_file_shared(Text(dir_)), 0);  // a folder
  EXPECT_EQ(open_file_shared(path("absent.ini"), FILE_MODE_READ_WRITE), 0);
  // A name with an embedded zero byte is refused rather than cut at the zero.
  EXPECT_EQ(open_file_shared(std::string("x\0y", 3)), 0);
  // Devices are no files: reading one that never ends must not run away.
  EXPECT_EQ(open_file_shared("/dev/zero"), 0);
  // Devices count as non-files, so the whole-file read returns "" instead of reading forever.
  EXPECT_EQ(read_whole_file("/dev/zero"), "");
  EXPECT_FALSE(write_whole_file("/dev/null", "x"));
}

TEST_F(FilesTest, InsertsAndDeletesByteRangesInPlace) {
  Text p = path("edit.ini");
  put(p, "0123456789");
  int32_t f = open_file_shared(p);
  ASSERT_NE(f, 0);
  set_file_position(f, 3);
  // Insert at 3 shifts the tail: "0123456789" becomes "012abc3456789", and the position moves past
  // the inserted bytes to 6.
  EXPECT_TRUE(insert_file_bytes(f, "abc"));
  EXPECT_EQ(file_position(f), 6);
  EXPECT_EQ(disk(p), "012abc3456789");
  set_file_position(f, 0);
  EXPECT_TRUE(delete_file_bytes(f, 2));
  EXPECT_EQ(disk(p), "2abc3456789");
  set_file_position(f, 9);
  // From position 9 only 2 bytes remain in "2abc3456789", so the count of 100 is clipped to 2 and
  // the result is "2abc34567".
  EXPECT_TRUE(delete_file_bytes(f, 100));  // clipped at the end
  EXPECT_EQ(disk(p), "2abc34567");
  set_file_position_end(f);
  EXPECT_TRUE(insert_file_bytes(f, "\r\nend"));
  EXPECT_TRUE(at_end_of_file(f));
  set_file_position(f, 1);
  // This overwrites instead of inserting: "ab" at position 1 becomes "XY", and the length stays 9
  // + 5 = 14.
  EXPECT_TRUE(write_bytes_at_position(f, "XY"));
  EXPECT_EQ(disk(p), "2XYc34567\r\nend");
  EXPECT_EQ(open_file_length(f), 14);
  close_open_file(f);
}

TEST_F(FilesTest, ReadsLineByLineFromDiskAndMemory) {
  // Both "\r\n" and a lone "\n" end a line, while a lone "\r" stays inside one, giving "last\rx".
  const std::string data = "a\r\nb\n\r\nlast\rx";
  Text p = path("lines.txt");
  put(p, data);
  int32_t disk_file = open_file_shared(p, FILE_MODE_READ, FILE_SHARE_ANY);
  int32_t memory_file = open_text_as_file();
  ASSERT_NE(disk_file, 0);
  ASSERT_NE(memory_file, 0);
  // A new memory file is empty, so it starts at its end; it is rewound after the write so it can
  // be read from the start.
  EXPECT_TRUE(at_end_of_file(memory_file));
  write_bytes_at_position(memory_file, data);
  set_file_position_start(memory_file);
  for (int32_t f : {disk_file, memory_file}) {
    std::vector<Text> lines;
    while (!at_end_of_file(f)) lines.push_back(read_line_from_file(f));
    EXPECT_EQ(lines, (std::vector<Text>{"a", "b", "", "last\rx"}));
    close_open_file(f);
  }
  // A line of 10 MB comes back whole.
  std::string big(10 * 1024 * 1024, 'x');
  put(p, big + "\r\ny");
  int32_t f = open_file_shared(p, FILE_MODE_READ, FILE_SHARE_ANY);
  EXPECT_EQ(read_line_from_file(f).size(), big.size());
  EXPECT_EQ(read_line_from_file(f), "y");
  close_open_file(f);
}

TEST_F(FilesTest, SharedHoldersKeepTheFileOpenUntilTheLastCloses) {
  Text p = path("shared.ini");
  int32_t f = open_file_shared(p);
  ASSERT_NE(f, 0);
  // Sharing returns the same number and adds a holder; each close drops one holder, and only the
  // last close really closes.
  EXPECT_EQ(share_open_file(f), f);
  EXPECT_TRUE(close_open_file(f));
  EXPECT_TRUE(is_open_file(f));
  EXPECT_TRUE(insert_file_bytes(f, "still"));
  // The hold still stands after the first close, so outside writes stay refused.
  EXPECT_FALSE(write_whole_file(p, "x"));
  EXPECT_TRUE(close_open_file(f));
  EXPECT_FALSE(is_open_file(f));
  EXPECT_EQ(share_open_file(f), 0);
  // A closed number is refused everywhere, never a crash.
  EXPECT_FALSE(insert_file_bytes(f, "x"));
  EXPECT_FALSE(delete_file_bytes(f, 1));
  EXPECT_FALSE(set_file_position(f, 0));
  // A closed number gives -1 for its length, unlike 0 for an open empty file.
  EXPECT_EQ(open_file_length(f), -1);
  EXPECT_EQ(read_line_from_file(f), "");
  EXPECT_EQ(disk(p), "still");
}

TEST_F(FilesTest, GbkNamesBecomeUtf8AndBackslashesSeparate) {
  // The backslash acts as a folder separator, and the GBK name is stored on disk as UTF-8.
  Text name = Text(dir_) + "\\" + gbk("澄枫·劳逸钟.ini");
  EXPECT_TRUE(write_whole_file(name, "x"));
  EXPECT_TRUE(fs::exists(fs::path(dir_) / "澄枫·劳逸钟.ini"));
  EXPECT_TRUE(file_exists(name));
  EXPECT_EQ(read_whole_file(name), "x");
  EXPECT_TRUE(make_directory(path("sub")));
  EXPECT_TRUE(make_directory(path("sub")));   // already there
  EXPECT_FALSE(make_directory(path("a/b")));  // one level only
  EXPECT_TRUE(delete_file(name));
  EXPECT_FALSE(file_exists(name));
  EXPECT_EQ(read_whole_file(name), "");
  Text here = current_directory();
  EXPECT_TRUE(change_directory(Text(dir_)));
  // `canonical` resolves links in the temp path so it can match what the layer reports.
  EXPECT_EQ(native_path(current_directory()), fs::canonical(dir_).string());
  // The working directory is shared by the whole process, so it is put back for later tests.
  EXPECT_TRUE(change_directory(here));
}

}  // namespace
}  // namespace platform
