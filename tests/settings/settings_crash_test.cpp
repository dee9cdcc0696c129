// A writer killed at any moment: after the next open, the settings file holds the text from just
// before the interrupted edit or the text from just after it, so every earlier edit is whole.
// The writer is a child process making program-like edits through a store that holds the file;
// it is killed at random moments, or it ends itself at chosen points inside the file layer's
// writes (before, at any byte of, or after a write). The texts it may leave are those of a store
// that makes the same edits in memory.
#include <signal.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <random>
#include <thread>

#include "platform/file_faults.h"
#include "platform/redo_record.h"
#include "store_fixture.h"

namespace settings::testing {
namespace {

using Clock = std::chrono::steady_clock;
using platform::gbk;

enum OpKind { WRITE, DELETE_KEY, DELETE_SECTION, RENAME_KEY };

struct Op {
  OpKind kind;
  Text section, key, value;
};

int32_t apply(SettingsStore& store, const Op& op) {
  switch (op.kind) {
    case WRITE:
      return store.write_value(op.section, op.key, op.value);
    case DELETE_KEY:
      return store.delete_key_or_section(op.section, op.key);
    case DELETE_SECTION:
      return store.delete_key_or_section(op.section);
    case RENAME_KEY:
      return store.rename_key(op.section, op.key, op.value);
  }
  return RESULT_FAILED;
}

// Ten sections of 400 keys (about 70 KB), so that a change near the start moves a long tail.
std::string base_text() {
  std::string text;
  for (int s = 0; s < 10; ++s) {
    text += (s ? "\r\n[S" : "[S") + std::to_string(s) + "]";
    for (int k = 0; k < 400; ++k)
      text += "\r\nk" + std::to_string(k) + "=value " + std::to_string(k);
  }
  return text;
}

// Values of the same length as before, longer and shorter; new keys and new sections; deleted
// keys, deleted sections and renamed keys.
std::vector<Op> make_ops(uint32_t seed, int count) {
  std::mt19937 rng(seed);
  auto pick = [&rng](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
  std::vector<Op> ops;
  for (int i = 0; i < count; ++i) {
    Op op{WRITE, "S" + std::to_string(pick(12)), "k" + std::to_string(pick(420)), ""};
    const int r = pick(20);
    if (r < 13) {
      const int length = pick(3) == 0 ? 9 : 1 + pick(30);  // "value NNN" is 9 bytes long
      op.value = std::string(static_cast<size_t>(length), static_cast<char>('a' + pick(26)));
    } else if (r < 17) {
      op.kind = DELETE_KEY;
    } else if (r < 18) {
      op.kind = DELETE_SECTION;
    } else {
      op.kind = RENAME_KEY;
      op.value = "r" + std::to_string(pick(420));
    }
    ops.push_back(op);
  }
  return ops;
}

// How far the writer got, shared with the parent.
struct Progress {
  std::atomic<int32_t> ready;
  std::atomic<int32_t> done;
  std::atomic<int64_t> run_microseconds;  // how long the edits took, when they all ran
};

class CrashTest : public StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    void* shared =
        mmap(nullptr, sizeof(Progress), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(shared, MAP_FAILED);
    progress_ = new (shared) Progress{};
    file_ = path("crash.ini");
    base_ = base_text();
    ops_ = make_ops(20261214, 60);
    // The texts around every edit, from a store making the same edits in memory.
    put(file_, base_);
    StorePtr model(create_settings_object());
    ASSERT_TRUE(model->open(file_, STORAGE_FILE_LOADED));
    texts_.push_back(model->get_all_text());
    for (const Op& op : ops_) {
      apply(*model, op);
      texts_.push_back(model->get_all_text());
    }
  }
  void TearDown() override {
    munmap(progress_, sizeof(Progress));
    StoreTest::TearDown();
  }

  // Starts a writer on a fresh copy of the base file; with a fault, the writer's file layer ends
  // the process at that point of its writes.
  pid_t start_writer(platform::FileFault fault = platform::FileFault::NONE, int32_t skip = 0,
                     int64_t cut = 0) {
    put(file_, base_);
    std::filesystem::remove(file_ + ".redo");
    progress_->ready = 0;
    progress_->done = 0;
    pid_t child = fork();
    if (child != 0) return child;
    SettingsStore* store = create_settings_object();
    if (!store->open(file_)) _exit(2);
    platform::set_file_fault(fault, skip, 1, cut);
    progress_->ready = 1;
    const auto start = Clock::now();
    for (const Op& op : ops_) {
      apply(*store, op);
      progress_->done.fetch_add(1);
    }
    progress_->run_microseconds =
        std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start).count();
    _exit(0);  // no close: the end of a process that is killed
  }

  // Whatever stopped the writer, the next open finishes or drops the edit it was in.
  void expect_whole_after_reopen(const std::string& trial) {
    const int32_t done = progress_->done;
    StorePtr reader(create_settings_object());
    ASSERT_TRUE(reader->open(file_)) << trial;
    const Text text = reader->get_all_text();
    const bool before = text == texts_[static_cast<size_t>(done)];
    const bool after = static_cast<size_t>(done) + 1 < texts_.size() &&
                       text == texts_[static_cast<size_t>(done) + 1];
    ASSERT_TRUE(before || after) << trial << ": " << done << " edits done, file of " << text.size()
                                 << " bytes matches neither text around the next edit";
    EXPECT_EQ(disk(file_), text) << trial;
    reader->destroy();
    EXPECT_FALSE(std::filesystem::exists(file_ + ".redo")) << trial << ": the record stayed";
  }

  Progress* progress_ = nullptr;
  Text file_;
  std::string base_;
  std::vector<Op> ops_;
  std::vector<Text> texts_;
};

TEST_F(CrashTest, AWriterKilledAtRandomLeavesTheTextBeforeOrAfterItsEdit) {
  // The writer's whole run, once, sets the span the kills are spread over.
  pid_t child = start_writer();
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  const int64_t span = progress_->run_microseconds;
  expect_whole_after_reopen("uninterrupted");
  ASSERT_EQ(progress_->done, static_cast<int32_t>(ops_.size()));

  std::mt19937 rng(7);
  const auto deadline = Clock::now() + std::chrono::milliseconds(2500);
  int trial = 0;
  for (; trial < 200 && Clock::now() < deadline; ++trial) {
    child = start_writer();
    while (progress_->ready == 0 && waitpid(child, &status, WNOHANG) == 0)
      std::this_thread::yield();
    const auto delay = std::uniform_int_distribution<int64_t>(0, span)(rng);
    std::this_thread::sleep_for(std::chrono::microseconds(delay));
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
    expect_whole_after_reopen("kill " + std::to_string(trial) + " after " + std::to_string(delay) +
                              " us");
    if (HasFatalFailure()) return;
  }
  RecordProperty("kills", trial);
}

// A kill, or a write split into requests, may stop a write at any byte, of the record's write as
// of the file's.
TEST_F(CrashTest, AWriterCutAtAnyByteOfAWriteLeavesTheTextBeforeOrAfterItsEdit) {
  // Each edit makes three writes: its record, the file's and the mark that the record is done.
  std::mt19937 rng(13);
  const auto deadline = Clock::now() + std::chrono::milliseconds(2500);
  for (int trial = 0; trial < 300 && Clock::now() < deadline; ++trial) {
    const auto skip = static_cast<int32_t>(rng() % (3 * ops_.size()));
    const auto cut = static_cast<int64_t>(rng() % 80000);
    pid_t child = start_writer(platform::FileFault::WRITE_EXIT_AFTER_BYTES, skip, cut);
    int status = 0;
    waitpid(child, &status, 0);
    const std::string where =
        "cut after " + std::to_string(cut) + " bytes of write " + std::to_string(skip + 1);
    ASSERT_TRUE(WIFEXITED(status)) << where;
    ASSERT_TRUE(WEXITSTATUS(status) == platform::FILE_FAULT_EXIT_STATUS || WEXITSTATUS(status) == 0)
        << where;
    expect_whole_after_reopen(where);
    if (HasFatalFailure()) return;
  }
}

TEST_F(CrashTest, AWriterEndedInsideAFileWriteLeavesTheTextBeforeOrAfterItsEdit) {
  // Each edit that changes the text makes three writes: its record, the file's, and the mark that
  // the record is done; the writer ends before, halfway through or after one of them, picked at
  // random along the whole run.
  const platform::FileFault points[] = {platform::FileFault::WRITE_EXIT_BEFORE,
                                        platform::FileFault::WRITE_EXIT_MIDWAY,
                                        platform::FileFault::WRITE_EXIT_AFTER};
  std::mt19937 rng(11);
  const auto deadline = Clock::now() + std::chrono::milliseconds(2500);
  for (int trial = 0; trial < 300 && Clock::now() < deadline; ++trial) {
    const platform::FileFault point = points[rng() % 3];
    const auto skip = static_cast<int32_t>(rng() % (3 * ops_.size()));
    pid_t child = start_writer(point, skip);
    int status = 0;
    waitpid(child, &status, 0);
    const std::string where = "point " + std::to_string(static_cast<int>(point)) + " at write " +
                              std::to_string(skip + 1);
    ASSERT_TRUE(WIFEXITED(status)) << where;
    ASSERT_TRUE(WEXITSTATUS(status) == platform::FILE_FAULT_EXIT_STATUS || WEXITSTATUS(status) == 0)
        << where;
    expect_whole_after_reopen(where);
    if (HasFatalFailure()) return;
  }
}

// One edit, its every write cut after K bytes (every K for a short write, some three hundred of
// them, page boundaries and odd bytes alike, for a long one): the next open finds the text before
// or after the edit, byte for byte, and a second open changes nothing. The same with the record of
// an earlier change left waiting (its mark failed), and with the file deleted and made again while
// a record waits, which the record must not touch.
enum class Around { NOTHING, MARK_FAILED_BEFORE, FILE_MADE_AGAIN };

struct CutEdit {
  const char* name;
  Op prep;  // the earlier change, for MARK_FAILED_BEFORE
  Op op;
};

// The program's own file, as its settings leave it (the "never show again" key not yet there).
std::string own_file() {
  return gbk(
      "[基本设置]\r\n界面色系=1\r\n工作时间=52\r\n休息时间=17\r\n工作结束提示=真\r\n"
      "休息结束提示=真\r\n工作结束铃音=\r\n休息结束铃音=\r\n开始休息时自动关屏=假\r\n"
      "开始工作时缩到托盘=假");
}

std::string many_keys() {
  std::string text = "[A]";
  for (int k = 0; k < 10000; ++k) {
    if (k == 5000) text += "\r\n[B]";
    text += "\r\nkey" + std::to_string(k) + "=value_" + std::to_string(k);
  }
  return text;
}

// Where a write of `size` bytes is cut.
std::vector<int64_t> cut_points(int64_t size) {
  std::vector<int64_t> points;
  if (size <= 1024) {
    for (int64_t k = 0; k <= size; ++k) points.push_back(k);
    return points;
  }
  for (int64_t k = 0; k < 64; ++k) points.push_back(k);
  for (int64_t k = 4096; k < size; k += 4096) points.push_back(k);
  for (int64_t i = 1; i < 150; ++i) points.push_back(i * size / 150 + (i * 37) % 101);
  for (int64_t k = size - 64; k <= size; ++k) points.push_back(k);
  return points;
}

class CutTest : public StoreTest {
 protected:
  void run(const std::string& base, const CutEdit& e, Around around) {
    SCOPED_TRACE(e.name);
    const Text p = path("cut.ini");
    // The texts around the edit, from a store making the same edits in memory.
    put(p, base);
    StorePtr model(create_settings_object());
    ASSERT_TRUE(model->open(p, STORAGE_FILE_LOADED));
    if (around == Around::MARK_FAILED_BEFORE) apply(*model, e.prep);
    const Text before = model->get_all_text();
    apply(*model, e.op);
    const Text after = model->get_all_text();
    ASSERT_NE(before, after);
    // The edit's writes: its record, the file's, the mark that the record is done. The record,
    // written whole, tells how long the others are.
    ASSERT_EQ(run_writer(p, base, e, around, 0, INT64_MAX), platform::FILE_FAULT_EXIT_STATUS);
    const std::string record = disk(p + ".redo");
    ASSERT_GE(record.size(), platform::REDO_HEADER_SIZE);
    platform::RedoRecord r;
    uint64_t count = 0, old_count = 0;
    ASSERT_EQ(platform::parse_redo_header(record.substr(0, platform::REDO_HEADER_SIZE), r, count,
                                          old_count),
              platform::RedoHeader::WAITING);
    const int64_t sizes[] = {static_cast<int64_t>(platform::REDO_HEADER_SIZE + count + old_count +
                                                  platform::REDO_TRAILER_SIZE),
                             static_cast<int64_t>(count), 1};
    // Made again with the very bytes it had before the edit (a copy put back): a record that
    // took it for its own file would find it one its cut could have left.
    const std::string made_again = base;
    for (int32_t write = 0; write < 3; ++write) {
      for (int64_t cut : cut_points(sizes[write])) {
        const std::string where =
            "write " + std::to_string(write + 1) + " cut after " + std::to_string(cut) + " bytes";
        ASSERT_EQ(run_writer(p, base, e, around, write, cut), platform::FILE_FAULT_EXIT_STATUS)
            << where;
        if (around == Around::FILE_MADE_AGAIN) {
          std::filesystem::remove(p);
          put(p, made_again);
        }
        for (int open = 1; open <= 2; ++open) {
          ::testing::internal::CaptureStderr();
          StorePtr reader(create_settings_object());
          const bool held = reader->open(p);
          const Text text = reader->get_all_text();
          reader.reset();
          const std::string said = ::testing::internal::GetCapturedStderr();
          ASSERT_TRUE(held) << where;
          // A crash leaves nothing to set aside: the record is replayed or dropped.
          if (around != Around::FILE_MADE_AGAIN) {
            ASSERT_EQ(said, "") << where;
          }
          if (around == Around::FILE_MADE_AGAIN)
            ASSERT_EQ(text, made_again) << where << ", open " << open;
          else
            ASSERT_TRUE(text == before || text == after)
                << where << ", open " << open << ": " << text.size() << " bytes";
          ASSERT_EQ(disk(p), text) << where << ", open " << open;
          ASSERT_FALSE(std::filesystem::exists(p + ".redo")) << where;
        }
      }
    }
  }

  // A writer that makes the edit with its `write`th write cut after `cut` bytes; its exit status.
  int run_writer(const Text& p, const std::string& base, const CutEdit& e, Around around,
                 int32_t write, int64_t cut) {
    for (const auto& entry : std::filesystem::directory_iterator(dir_))
      std::filesystem::remove(entry.path());
    put(p, base);
    pid_t child = fork();
    if (child == 0) {
      if (small_file_limit_) {
        // The record file cannot take the room it is mapped with: records go by write calls.
        struct rlimit limit;
        getrlimit(RLIMIT_FSIZE, &limit);
        limit.rlim_cur = 32 * 1024;
        setrlimit(RLIMIT_FSIZE, &limit);
      }
      SettingsStore* store = create_settings_object();
      if (!store->open(p)) _exit(2);
      if (around == Around::MARK_FAILED_BEFORE) {
        platform::set_file_fault(platform::FileFault::WRITE_NO_SPACE, 2);
        if (apply(*store, e.prep) != RESULT_FAILED) _exit(3);
      }
      platform::set_file_fault(platform::FileFault::WRITE_EXIT_AFTER_BYTES, write, 1, cut);
      apply(*store, e.op);
      _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  bool small_file_limit_ = false;
};

const CutEdit OWN_FILE_EDITS[] = {
    {"the same length",
     {WRITE, gbk("基本设置"), gbk("休息时间"), "18"},
     {WRITE, gbk("基本设置"), gbk("工作时间"), "45"}},
    {"a longer value",
     {WRITE, gbk("基本设置"), gbk("休息时间"), "18"},
     {WRITE, gbk("基本设置"), gbk("工作结束铃音"), gbk("/home/user/音乐/下班了.mp3")}},
    {"a shorter value",
     {WRITE, gbk("基本设置"), gbk("休息时间"), "18"},
     {WRITE, gbk("基本设置"), gbk("工作时间"), "5"}},
    {"a new key",
     {WRITE, gbk("基本设置"), gbk("休息时间"), "18"},
     {WRITE, gbk("基本设置"), gbk("软件主旨不再提示"), gbk("真")}},
    {"a delete near the start",
     {WRITE, gbk("基本设置"), gbk("休息时间"), "18"},
     {DELETE_KEY, gbk("基本设置"), gbk("界面色系"), ""}},
};

const CutEdit MANY_KEYS_EDITS[] = {
    {"the same length", {WRITE, "B", "key9999", "VALUE_9999"}, {WRITE, "A", "key1", "VALUE_1"}},
    {"a longer value near the start",
     {WRITE, "B", "key9999", "VALUE_9999"},
     {WRITE, "A", "key0", "a considerably longer value than before"}},
    {"a shorter value", {WRITE, "B", "key9999", "VALUE_9999"}, {WRITE, "A", "key2500", "v"}},
    {"a new key", {WRITE, "B", "key9999", "VALUE_9999"}, {WRITE, "A", "new_key", "1"}},
    {"a delete near the start",
     {WRITE, "B", "key9999", "VALUE_9999"},
     {DELETE_KEY, "A", "key1", ""}},
};

TEST_F(CutTest, TheOwnFileCutAnywhereIsBeforeOrAfterTheEdit) {
  for (const CutEdit& e : OWN_FILE_EDITS) run(own_file(), e, Around::NOTHING);
}
TEST_F(CutTest, TheOwnFileCutAnywhereAfterAMarkFailedIsBeforeOrAfterTheEdit) {
  for (const CutEdit& e : OWN_FILE_EDITS) run(own_file(), e, Around::MARK_FAILED_BEFORE);
}
TEST_F(CutTest, TheOwnFileCutAnywhereWithRecordsWrittenByCallsIsBeforeOrAfterTheEdit) {
  small_file_limit_ = true;
  for (const CutEdit& e : OWN_FILE_EDITS) run(own_file(), e, Around::NOTHING);
  for (const CutEdit& e : OWN_FILE_EDITS) run(own_file(), e, Around::MARK_FAILED_BEFORE);
}
TEST_F(CutTest, TheOwnFileMadeAgainIsNotTouchedByTheRecord) {
  for (const CutEdit& e : OWN_FILE_EDITS) run(own_file(), e, Around::FILE_MADE_AGAIN);
}
TEST_F(CutTest, AFileOf10000KeysCutAnywhereIsBeforeOrAfterTheEdit) {
  for (const CutEdit& e : MANY_KEYS_EDITS) run(many_keys(), e, Around::NOTHING);
}
TEST_F(CutTest, AFileOf10000KeysCutAnywhereAfterAMarkFailedIsBeforeOrAfterTheEdit) {
  for (const CutEdit& e : MANY_KEYS_EDITS) run(many_keys(), e, Around::MARK_FAILED_BEFORE);
}
TEST_F(CutTest, AFileOf10000KeysMadeAgainIsNotTouchedByTheRecord) {
  for (const CutEdit& e : MANY_KEYS_EDITS) run(many_keys(), e, Around::FILE_MADE_AGAIN);
}

}  // namespace
}  // namespace settings::testing
