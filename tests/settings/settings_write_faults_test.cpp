// Writes the held file does not take: a full disk, a write cut short, a file size limit, a file
// deleted or replaced under the store, a read cut short. The write reports failure, the process
// lives, nothing written before is lost, and the next write that goes through leaves the file equal
// to the text.
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "platform/file_faults.h"
#include "platform/redo_record.h"
#include "store_fixture.h"

namespace settings::testing {
namespace {

using platform::FileFault;

const Text BASE = "[A]\r\nk=1\r\n[B]\r\nm=2";

class WriteFaultsTest : public StoreTest {
 protected:
  void TearDown() override {
    platform::set_file_fault(FileFault::NONE);
    StoreTest::TearDown();
  }
};

struct Edit {
  const char* name;
  int32_t (*run)(SettingsStore&);
};

const Edit EDITS[] = {
    {"a longer value", [](SettingsStore& s) { return s.write_value("A", "k", "a longer value"); }},
    {"a shorter value", [](SettingsStore& s) { return s.write_value("B", "m", ""); }},
    {"the same length", [](SettingsStore& s) { return s.write_value("A", "k", "9"); }},
    {"a new key", [](SettingsStore& s) { return s.write_value("A", "n", "new"); }},
    {"a new section", [](SettingsStore& s) { return s.write_value("C", "x", "y"); }},
    {"a deleted key", [](SettingsStore& s) { return s.delete_key_or_section("A", "k"); }},
    {"a deleted section", [](SettingsStore& s) { return s.delete_key_or_section("A"); }},
    {"a renamed section", [](SettingsStore& s) { return s.rename_section("A", "Main"); }},
};

struct Fault {
  const char* name;
  FileFault fault;
  int32_t skip;  // 0: the edit's record; 1: the file itself; 2: the mark that the record is done
};

const Fault FAULTS[] = {
    {"disk full at the record", FileFault::WRITE_NO_SPACE, 0},
    {"disk full at the file", FileFault::WRITE_NO_SPACE, 1},
    {"record cut short", FileFault::WRITE_SHORT, 0},
    {"file write cut short", FileFault::WRITE_SHORT, 1},
    {"the record cannot be marked done", FileFault::WRITE_NO_SPACE, 2},
};

TEST_F(WriteFaultsTest, AFailedWriteIsReportedAndTheNextOneMendsTheFile) {
  for (const Fault& f : FAULTS) {
    for (const Edit& e : EDITS) {
      SCOPED_TRACE(std::string(f.name) + ", " + e.name);
      StorePtr store(create_settings_object());
      Text p = path("faults.ini");
      put(p, BASE + "\r\n[Z]\r\nlast=edit before");
      ASSERT_TRUE(store->open(p));
      ASSERT_EQ(store->write_value("Z", "last", "earlier edit"), RESULT_OK);
      const Text before = store->get_all_text();

      platform::set_file_fault(f.fault, f.skip);
      EXPECT_EQ(e.run(*store), RESULT_FAILED);
      const Text after = store->get_all_text();
      EXPECT_NE(after, before) << "the text takes the edit";

      // Were the process to die now, the next open would find the text before or after the
      // failed edit: the file with a whole waiting record beside it replayed.
      std::string next_open = disk(p);
      const std::string record = disk(p + ".redo");
      platform::RedoRecord r;
      uint64_t count = 0, old_count = 0;
      const size_t header = platform::REDO_HEADER_SIZE, trailer = platform::REDO_TRAILER_SIZE;
      if (record.size() >= header &&
          platform::parse_redo_header(record.substr(0, header), r, count, old_count) ==
              platform::RedoHeader::WAITING &&
          record.size() >= header + count + old_count + trailer &&
          platform::redo_checksum_matches(record.substr(0, header),
                                          record.substr(header, count + old_count),
                                          record.substr(header + count + old_count, trailer))) {
        const auto at = static_cast<size_t>(r.offset);
        if (next_open.size() < at + count) next_open.resize(at + count);
        next_open.replace(at, count, record.substr(header, count));
        next_open.resize(static_cast<size_t>(r.new_length));
      }
      EXPECT_TRUE(next_open == before || next_open == after) << next_open;

      // Space is back: the next write brings the file level with the text, the failed edit too,
      // and its record is done.
      ASSERT_EQ(store->write_value("Z", "last", "next edit"), RESULT_OK);
      EXPECT_EQ(disk(p), store->get_all_text());
      EXPECT_EQ(disk(p + ".redo").at(platform::REDO_STATE_AT), platform::REDO_DONE);
    }
  }
}

TEST_F(WriteFaultsTest, AFailedWriteLeftByAClosingStoreIsFinishedAtTheNextOpen) {
  // The file write fails, and the close's last try fails too: the record stays beside the file.
  Text p = open_with(BASE);
  platform::set_file_fault(FileFault::WRITE_SHORT, 1, 2);
  EXPECT_EQ(store_->write_value("A", "k", "a value longer than before"), RESULT_FAILED);
  const Text after = store_->get_all_text();
  store_->close();
  EXPECT_NE(disk(p), after);
  EXPECT_TRUE(std::filesystem::exists(p + ".redo"));
  // The open replays it, here even on a disk that refuses the replay at first: the text holds
  // the edit at once and the file gets it at the next write.
  platform::set_file_fault(FileFault::WRITE_NO_SPACE, 0, 2);
  ASSERT_TRUE(store_->open(p));
  EXPECT_EQ(store_->get_all_text(), after);
  ASSERT_EQ(store_->write_value("B", "m", "3"), RESULT_OK);
  EXPECT_EQ(disk(p), store_->get_all_text());
  store_->close();
  EXPECT_FALSE(std::filesystem::exists(p + ".redo"));
}

TEST_F(WriteFaultsTest, TypedWritesAreFalseWhenTheHeldFileWriteFails) {
  struct Typed {
    const char* name;
    bool (*write)(SettingsStore&);
  } typed[] = {
      {"text", [](SettingsStore& s) { return s.write_text("t", "text\r\nline"); }},
      {"number", [](SettingsStore& s) { return s.write_number("n", 52); }},
      {"truth value", [](SettingsStore& s) { return s.write_bool("b", true); }},
      {"date-time", [](SettingsStore& s) { return s.write_time("d", platform::DateTime{44154}); }},
  };
  Text p = open_with(BASE);
  store_->select_section("A");
  for (const Typed& t : typed) {
    platform::set_file_fault(FileFault::WRITE_NO_SPACE);
    EXPECT_FALSE(t.write(*store_)) << t.name;
    EXPECT_TRUE(t.write(*store_)) << t.name;
    EXPECT_EQ(disk(p), store_->get_all_text()) << t.name;
  }
}

TEST_F(WriteFaultsTest, AFileSizeLimitFailsTheWriteAndTheProcessLives) {
  Text p = open_with(BASE);
  const Text small = "short";
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The limit lets the file (and its record) reach 64 bytes; the long value goes past it.
    struct rlimit old_limit, limit;
    getrlimit(RLIMIT_FSIZE, &old_limit);
    limit = old_limit;
    limit.rlim_cur = 64;
    setrlimit(RLIMIT_FSIZE, &limit);
    const Text before = store_->get_all_text();
    int code = 0;
    if (store_->write_value("A", "k", std::string(100, 'x')) != RESULT_FAILED)
      code = 1;
    else if (disk(p) != before)
      code = 2;
    setrlimit(RLIMIT_FSIZE, &old_limit);
    if (code == 0 && store_->write_value("B", "m", small) != RESULT_OK) code = 3;
    if (code == 0 && disk(p) != store_->get_all_text()) code = 4;
    _exit(code);
  }
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_FALSE(WIFSIGNALED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST_F(WriteFaultsTest, AHeldFileThatLostItsNameTakesNoWrites) {
  struct Case {
    const char* name;
    void (*act)(const std::string& file, const std::string& dir);
  } cases[] = {
      {"deleted", [](const std::string& f, const std::string&) { std::filesystem::remove(f); }},
      {"replaced",
       [](const std::string& f, const std::string& d) {
         test_support::write_disk_file(d + "/new.ini", "[new]");
         std::filesystem::rename(d + "/new.ini", f);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StorePtr store(create_settings_object());
    Text p = path("gone.ini");
    put(p, BASE);
    ASSERT_TRUE(store->open(p));
    const std::string at_name_before = std::filesystem::exists(p) ? disk(p) : "";
    c.act(p, dir_);
    const std::string at_name = std::filesystem::exists(p) ? disk(p) : "(none)";
    EXPECT_EQ(store->write_value("A", "k", "lost?"), RESULT_FAILED);
    EXPECT_EQ(std::filesystem::exists(p) ? disk(p) : "(none)", at_name);
    std::filesystem::remove(p);
  }
}

TEST_F(WriteFaultsTest, AFileReadOnlyInPartIsNotHeld) {
  Text p = path("part.ini");
  put(p, BASE);
  platform::set_file_fault(FileFault::READ_SHORT);
  EXPECT_FALSE(store_->open(p));
  EXPECT_EQ(store_->held_file, 0);
  // A write would cut the file to what was read: it does not reach the file.
  EXPECT_EQ(store_->write_value("A", "k", "2"), RESULT_FAILED);
  EXPECT_EQ(disk(p), BASE);
  // The buffer reports the partial read too.
  platform::ByteBuffer buffer;
  platform::set_file_fault(FileFault::READ_SHORT);
  EXPECT_FALSE(platform::load_file_into_buffer(buffer, p));
  EXPECT_TRUE(platform::load_file_into_buffer(buffer, p));
  EXPECT_EQ(buffer.data, BASE);
}

TEST_F(WriteFaultsTest, ASymbolicLinkAtAByteValueFileIsNotFollowed) {
  Text p = open_with(BASE);
  store_->select_section("A");
  ASSERT_TRUE(store_->write_bytes_value("own", "bytes"));  // makes the folder
  const std::string target = dir_ + "/target.bin";
  ASSERT_TRUE(test_support::write_disk_file(target, "precious"));
  ASSERT_EQ(symlink(target.c_str(), (dir_ + "/inibin/A-k.ibn").c_str()), 0);
  EXPECT_FALSE(store_->write_bytes_value("k", "overwritten"));
  EXPECT_EQ(disk(target), "precious");
}

}  // namespace
}  // namespace settings::testing

namespace settings::testing {
namespace {

// An edit that moves a long tail, its write stopped part way by a fault: what it leaves must be
// finished whole at the next open.
class TailRecordFaultsTest : public StoreTest {
 protected:
  void TearDown() override {
    platform::set_file_fault(FileFault::NONE);
    StoreTest::TearDown();
  }
  // Three pages and more of settings lines, so that a change near the start moves a long tail.
  static std::string long_text() {
    std::string text = "[A]\r\nk=1";
    for (int i = 0; text.size() < 14000; ++i)
      text += "\r\nkey_" + std::to_string(i) + "=value " + std::to_string(i);
    return text;
  }
};

TEST_F(TailRecordFaultsTest, AWriteCutShortAndLeftByAClosingStoreIsFinishedAtTheNextOpen) {
  Text p = open_with(long_text());
  // The change's record goes through; the file's write stops halfway, at no page boundary.
  platform::set_file_fault(FileFault::WRITE_SHORT, 1);
  EXPECT_EQ(store_->write_value("A", "k", "a value longer than before"), RESULT_FAILED);
  const Text after = store_->get_all_text();
  platform::set_file_fault(FileFault::WRITE_NO_SPACE);  // the close's last try fails too
  store_->close();
  EXPECT_NE(disk(p), after);
  ASSERT_TRUE(store_->open(p));
  EXPECT_EQ(store_->get_all_text(), after);
  EXPECT_EQ(disk(p), after);
}

TEST_F(TailRecordFaultsTest, AFileSizeLimitThatWouldCutTheTailLeavesTheFileWhole) {
  const std::string text = long_text();
  Text p = open_with(text);
  const Text before = store_->get_all_text();
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The limit lets the file grow by three bytes: the longer value's tail would be cut there,
    // past the last page boundary. The writer then ends without closing, as a killed one does.
    struct rlimit limit;
    getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = text.size() + 3;
    setrlimit(RLIMIT_FSIZE, &limit);
    _exit(store_->write_value("A", "k", "1 and more") == RESULT_FAILED ? 0 : 1);
  }
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  store_->close();
  ASSERT_TRUE(store_->open(p));
  EXPECT_EQ(store_->get_all_text(), before);
  EXPECT_EQ(disk(p), before);
}

}  // namespace
}  // namespace settings::testing
