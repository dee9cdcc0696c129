// Typed reads and writes of the settings store on held files of 100, 10,000 and 1,000,000 keys,
// each write beside its floor in the same run: the least any store could do for the same change of
// the same file, which is to find out the file's state (fstat), move the text in memory (memmove)
// and write the bytes that must change (one pwrite). The store's edits include their redo record.
// The file has two sections of equal size; the operations work on the first one, on its last key
// (the farthest a key search goes), so a change moves the second half of the file; the "near
// start" one changes the file's first key, which moves all of it. Each iteration times the store's
// edit and the floor's, one after the other; the "floor_us" counter is the floor's time per edit
// and "x_floor" the store's time over it.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "platform/files.h"
#include "settings/settings_store.h"

namespace {

using settings::SettingsStore;
using settings::Text;
using Clock = std::chrono::steady_clock;

const Text& section() {
  static const Text name = platform::gbk("基本设置");
  return name;
}

class BenchFile {
 public:
  explicit BenchFile(int64_t keys) {
    char pattern[] = "/tmp/settings_bench_XXXXXX";
    dir_ = mkdtemp(pattern);
    path_ = dir_ + "/bench.ini";
    std::string text = "[" + section() + "]";
    for (int64_t i = 0; i < keys; ++i) {
      if (i == keys / 2) text += "\r\n[" + platform::gbk("其他") + "]";
      text += "\r\nkey" + std::to_string(i) + "=value_" + std::to_string(i);
    }
    contents_ = text;
    last_key_ = "key" + std::to_string(keys / 2 - 1);
  }
  ~BenchFile() { std::filesystem::remove_all(dir_); }

  // A store holding a fresh copy of the file, with the section selected.
  SettingsStore* open() {
    std::ofstream(path_, std::ios::binary | std::ios::trunc) << contents_;
    SettingsStore* store = settings::create_settings_object();
    store->open(path_);
    store->select_section(section());
    return store;
  }
  const Text& last_key() const { return last_key_; }
  const std::string& contents() const { return contents_; }
  const std::string& dir() const { return dir_; }

 private:
  std::string dir_, path_, contents_;
  Text last_key_;
};

void close(SettingsStore* store) {
  store->destroy();
  delete store;
}

// The floor's own copy of the file: the text in memory and the file open for writing.
class Floor {
 public:
  explicit Floor(const BenchFile& file) : text_(file.contents()) {
    // Room to grow, as the store keeps after a load: otherwise the first line added after each
    // fresh copy moves the whole text to new memory, which is no part of the change.
    text_.reserve(text_.size() + text_.size() / 8 + 64);
    const std::string name = file.dir() + "/floor.ini";
    std::ofstream(name, std::ios::binary | std::ios::trunc) << text_;
    fd_ = ::open(name.c_str(), O_RDWR);
  }
  ~Floor() { ::close(fd_); }

  // `removed` bytes at `at` give way to `bytes`: fstat, the move in memory, one pwrite of what
  // changed (from `at` to the end when the length changes).
  void change(size_t at, size_t removed, const std::string& bytes) {
    struct stat st;
    fstat(fd_, &st);
    text_.replace(at, removed, bytes);
    const size_t end = removed == bytes.size() ? at + bytes.size() : text_.size();
    benchmark::DoNotOptimize(pwrite(fd_, text_.data() + at, end - at, static_cast<off_t>(at)));
    if (text_.size() < static_cast<size_t>(st.st_size))
      benchmark::DoNotOptimize(ftruncate(fd_, static_cast<off_t>(text_.size())));
  }
  // Where the value of a key of the first section starts, and its length.
  size_t value_of(const Text& key, size_t& length) const {
    const size_t at = text_.find("\r\n" + key + "=") + key.size() + 3;
    length = std::min(text_.find("\r\n", at), text_.size()) - at;
    return at;
  }
  // Where a new key of the first section goes: before the second section's line break.
  size_t section_end() const { return text_.find("\r\n[" + platform::gbk("其他") + "]"); }
  size_t size() const { return text_.size(); }

 private:
  std::string text_;
  int fd_ = -1;
};

// Times the store's edit and the floor's in turn; the iteration's time is the store's.
template <typename Store, typename FloorEdit, typename Undo>
void timed(benchmark::State& state, Store store_edit, FloorEdit floor_edit, Undo undo) {
  double floor_total = 0, store_total = 0;
  for (auto _ : state) {
    auto t0 = Clock::now();
    store_edit();
    auto t1 = Clock::now();
    floor_edit();
    auto t2 = Clock::now();
    undo();
    const double s = std::chrono::duration<double>(t1 - t0).count();
    store_total += s;
    floor_total += std::chrono::duration<double>(t2 - t1).count();
    state.SetIterationTime(s);
  }
  state.counters["floor_us"] = floor_total * 1e6 / static_cast<double>(state.iterations());
  state.counters["x_floor"] = floor_total > 0 ? store_total / floor_total : 0;
}

void BM_ReadText(benchmark::State& state) {
  BenchFile file(state.range(0));
  SettingsStore* store = file.open();
  for (auto _ : state) benchmark::DoNotOptimize(store->read_text(file.last_key()));
  close(store);
}

void BM_WriteTextSameLength(benchmark::State& state) {
  BenchFile file(state.range(0));
  SettingsStore* store = file.open();
  Floor floor(file);
  bool flip = false;
  size_t length = 0;
  const size_t at = floor.value_of(file.last_key(), length);
  timed(
      state, [&] { store->write_text(file.last_key(), flip ? "AAAAAAAAAA" : "BBBBBBBBBB"); },
      [&] { floor.change(at, length, flip ? "AAAAAAAAAA" : "BBBBBBBBBB"); },
      [&] {
        flip = !flip;
        length = 10;
      });
  close(store);
}

// A longer value of `key`, then (untimed) the old length again.
void longer_value(benchmark::State& state, const BenchFile& file, SettingsStore* store,
                  const Text& key) {
  Floor floor(file);
  const std::string longer = "a considerably longer value than before", shorter = "short";
  size_t length = 0;
  const size_t at = floor.value_of(key, length);
  store->write_text(key, shorter);
  floor.change(at, length, shorter);
  timed(
      state, [&] { store->write_text(key, longer); },
      [&] { floor.change(at, shorter.size(), longer); },
      [&] {
        store->write_text(key, shorter);
        floor.change(at, longer.size(), shorter);
      });
}

void BM_WriteTextLonger(benchmark::State& state) {
  BenchFile file(state.range(0));
  SettingsStore* store = file.open();
  longer_value(state, file, store, file.last_key());
  close(store);
}

void BM_WriteTextLongerNearStart(benchmark::State& state) {
  BenchFile file(state.range(0));
  SettingsStore* store = file.open();
  longer_value(state, file, store, "key0");
  close(store);
}

// New keys (or sections) one after the other, each store edit beside the floor's insertion of the
// same line at the same place; the store and the floor start again from the file every 64 edits
// (untimed), so that the file stays near its size.
template <typename StoreEdit, typename Line, typename Place>
void new_lines(benchmark::State& state, StoreEdit store_edit, Line line, Place place) {
  BenchFile file(state.range(0));
  SettingsStore* store = file.open();
  auto floor = std::make_unique<Floor>(file);
  int64_t n = 0;
  std::string next = line(n);
  timed(
      state, [&] { store_edit(store, n); }, [&] { floor->change(place(*floor), 0, next); },
      [&] {
        next = line(++n);
        if (n % 64 == 0) {
          close(store);
          store = file.open();
          floor = std::make_unique<Floor>(file);
        }
      });
  close(store);
}

void BM_WriteTextNewKey(benchmark::State& state) {
  new_lines(
      state,
      [](SettingsStore* store, int64_t n) {
        store->write_text("new_key_" + std::to_string(n), "1");
      },
      [](int64_t n) { return "\r\nnew_key_" + std::to_string(n) + "=1"; },
      [](const Floor& floor) { return floor.section_end(); });
}

void BM_WriteTextNewSection(benchmark::State& state) {
  new_lines(
      state,
      [](SettingsStore* store, int64_t n) {
        store->select_section("new_section_" + std::to_string(n));
        store->write_text("k", "1");
      },
      [](int64_t n) { return "\r\n[new_section_" + std::to_string(n) + "]\r\nk=1"; },
      [](const Floor& floor) { return floor.size(); });
}

BENCHMARK(BM_ReadText)->Arg(100)->Arg(10000)->Arg(1000000);
#define EDIT_BENCHMARK(name)                                                  \
  BENCHMARK(name)->Arg(100)->Arg(10000)->Arg(1000000)->UseManualTime()->Unit( \
      benchmark::kMicrosecond)
EDIT_BENCHMARK(BM_WriteTextSameLength);
EDIT_BENCHMARK(BM_WriteTextLonger);
EDIT_BENCHMARK(BM_WriteTextLongerNearStart);
EDIT_BENCHMARK(BM_WriteTextNewKey);
EDIT_BENCHMARK(BM_WriteTextNewSection);

}  // namespace

BENCHMARK_MAIN();
