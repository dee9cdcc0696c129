// Files the store did not write itself: odd bytes, huge lines, files it cannot open or cannot
// write. Nothing may crash or hang, and a held file must keep equal to the text.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <fstream>

#include "store_fixture.h"

namespace settings::testing {
namespace {

TEST_F(StoreTest, OddBytesInTheFileAreKeptAndNeverConfuseTheStore) {
  struct Case {
    const char* name;
    std::string contents;
  } cases[] = {
      {"zero bytes", std::string("[A]\r\nk=a\0b\r\n\0\0[B]\r\nm=1", 22)},
      {"end-of-file marks", "[A]\r\nk=1\x1a\r\n\x1a[B]\x1a\r\nm=1\x1a"},
      {"invalid GBK", "[\x81]\r\nk=\xff\xfe\x80\r\n[B]\r\nm=\x81"},
      {"lone CR and LF", "[A]\rk=1\n[B]\r\nm=1\n\r\r\n[C]\r"},
      {"only line breaks", "\r\n\r\n\n\r"},
      {"brackets everywhere", "[[A]]\r\n[A\r\n]=]\r\n[=\r\n=[\r\n[]\r\n="},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StorePtr store(create_settings_object());
    Text p = path("odd.ini");
    put(p, c.contents);
    ASSERT_TRUE(store->open(p));
    EXPECT_EQ(text_of(*store), c.contents);
    for (const char* section : {"A", "B", "C", "\x81", ""}) {
      for (const char* key : {"k", "m", "new", ""}) {
        store->read_value(section, key);
        ASSERT_EQ(store->write_value(section, key, "v\x1a"), RESULT_OK);
        EXPECT_EQ(store->read_value(section, key), "v\x1a");
        ASSERT_EQ(disk(p), text_of(*store));
      }
    }
    store->destroy();
  }
  // A zero byte ends a value that is read.
  Text p = open_with(std::string("[A]\r\nk=a\0b", 10));
  EXPECT_EQ(store_->read_value("A", "k"), "a");
}

TEST_F(StoreTest, ATenMegabyteLineIsReadAndWrittenAround) {
  std::string big(10 * 1024 * 1024, 'x');
  Text p = open_with("[A]\r\nbig=" + big + "\r\nk=1");
  EXPECT_EQ(store_->read_value("A", "k"), "1");
  EXPECT_EQ(store_->write_value("A", "k", "22"), RESULT_OK);
  EXPECT_EQ(store_->write_value("A", "new", "3"), RESULT_OK);
  EXPECT_EQ(store_->read_value("A", "big").size(), big.size());
  EXPECT_EQ(disk(p), text_of(*store_));
  EXPECT_EQ(store_->write_value("A", "big", "small"), RESULT_OK);
  EXPECT_EQ(disk(p), "[A]\r\nbig=small\r\nk=22\r\nnew=3");
}

TEST_F(StoreTest, AFileThatCannotBeCreatedLeavesAWorkingStoreInMemory) {
  Text p = path("no/such/folder/set.ini");
  EXPECT_FALSE(store_->open(p));
  EXPECT_EQ(store_->held_file, 0);
  EXPECT_EQ(text_of(*store_), "");
  store_->select_section("A");
  // The value reaches the text, and the write says that it reached no file.
  EXPECT_FALSE(store_->write_number("k", 5));
  EXPECT_EQ(store_->read_number("k"), 5);
  EXPECT_FALSE(store_->save());
  EXPECT_FALSE(std::filesystem::exists(dir_ + "/no"));
  store_->reload();
  EXPECT_EQ(store_->read_number("k"), 5);
}

// A file the store can read but not open for writing. Root may write to any file whose mode
// forbids it, so there the test looks for a file the system refuses to anyone.
Text find_read_only_file(const std::string& dir) {
  if (geteuid() != 0) {
    Text p = dir + "/readonly.ini";
    std::ofstream(p, std::ios::binary) << "[A]\r\nk=1";
    chmod(p.c_str(), 0444);
    return p;
  }
  for (const char* candidate : {"/sys/kernel/notes", "/sys/kernel/uevent_seqnum"}) {
    int fd = ::open(candidate, O_RDWR);
    if (fd >= 0) {
      ::close(fd);
      continue;
    }
    fd = ::open(candidate, O_RDONLY);
    if (fd >= 0) {
      ::close(fd);
      return candidate;
    }
  }
  return Text();
}

TEST_F(StoreTest, AReadOnlyFileIsReadButNeverHeld) {
  Text p = find_read_only_file(dir_);
  if (p.empty()) GTEST_SKIP() << "running as root and no file here refuses root's writes";
  Bytes before = platform::read_whole_file(p);
  EXPECT_FALSE(store_->open(p));
  EXPECT_EQ(store_->held_file, 0);
  EXPECT_EQ(text_of(*store_), before);
  EXPECT_EQ(store_->write_value("A", "k", "2"), RESULT_FAILED);  // the text only: not a success
  EXPECT_EQ(store_->read_value("A", "k"), "2");
  EXPECT_FALSE(store_->save());
  EXPECT_EQ(platform::read_whole_file(p), before);
}

TEST_F(StoreTest, DevicesAndPipesAreNoSettingsFiles) {
  // An endless device and a pipe nobody writes to: neither may hang the store or exhaust memory.
  std::string fifo = dir_ + "/pipe.ini";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0666), 0);
  for (const Text& p : {Text("/dev/zero"), Text("/dev/full"), Text(fifo)}) {
    StorePtr store(create_settings_object());
    EXPECT_FALSE(store->open(p)) << p;
    EXPECT_EQ(text_of(*store), "");
    EXPECT_TRUE(store->open(p, STORAGE_FILE_LOADED));
    EXPECT_EQ(store->write_value("A", "k", "v"), RESULT_OK);
    EXPECT_FALSE(store->save());
    store->reload();
    EXPECT_EQ(store->read_value("A", "k"), "v");
  }
}

TEST_F(StoreTest, HeldFileWriteErrorsNeverCrash) {
  // The file may grow to 12 bytes only, so writes past that fail as on a full disk.
  Text p = open_with("[A]\r\nk=1");
  struct rlimit old_limit;
  getrlimit(RLIMIT_FSIZE, &old_limit);
  struct rlimit small = old_limit;
  small.rlim_cur = 12;
  auto old_handler = signal(SIGXFSZ, SIG_IGN);
  setrlimit(RLIMIT_FSIZE, &small);
  int32_t long_value = store_->write_value("A", "k", "a value much longer than the limit");
  int32_t new_section = store_->write_value("B", "n", "3");
  setrlimit(RLIMIT_FSIZE, &old_limit);
  signal(SIGXFSZ, old_handler);
  EXPECT_EQ(long_value, RESULT_FAILED);
  EXPECT_EQ(new_section, RESULT_FAILED);
  EXPECT_EQ(store_->read_value("A", "k"), "a value much longer than the limit");
  EXPECT_EQ(store_->read_value("B", "n"), "3");
  EXPECT_LE(disk(p).size(), 12u);
  // A file number that went bad under the store: the text still changes, the file is left alone.
  Text q = path("other.ini");
  put(q, "[A]\r\nk=1");
  StorePtr store(create_settings_object());
  ASSERT_TRUE(store->open(q));
  platform::close_open_file(store->held_file);
  EXPECT_EQ(store->write_value("A", "k", "22"), RESULT_FAILED);
  EXPECT_EQ(text_of(*store), "[A]\r\nk=22");
  EXPECT_EQ(disk(q), "[A]\r\nk=1");
}

}  // namespace
}  // namespace settings::testing
