// Typed reads and writes of the settings store on held files of 100, 10,000 and 1,000,000 keys.
// The file has two sections of equal size; the operations work on the first one, on its last key
// (the farthest a key search goes), so a change moves the second half of the file; the "near
// start" one changes the file's first key, which moves all of it. The writes run with the held
// file's redo records (second argument 1) and without them (0), to show what the guard against a
// killed process costs per edit.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/files.h"
#include "platform/held_file.h"
#include "settings/settings_store.h"

namespace {

using settings::SettingsStore;
using settings::Text;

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
  // A file whose held-file writes keep redo records where a kill could tear the change, or never,
  // as the benchmark's second argument says.
  explicit BenchFile(const benchmark::State& state) : BenchFile(state.range(0)) {
    platform::set_held_file_records(state.range(1) != 0
                                        ? platform::HeldFileRecords::WHEN_A_KILL_COULD_TEAR
                                        : platform::HeldFileRecords::NEVER);
  }
  ~BenchFile() {
    platform::set_held_file_records(platform::HeldFileRecords::WHEN_A_KILL_COULD_TEAR);
    std::filesystem::remove_all(dir_);
  }

  // A store holding a fresh copy of the file, with the section selected.
  SettingsStore* open() {
    std::ofstream(path_, std::ios::binary | std::ios::trunc) << contents_;
    SettingsStore* store = settings::create_settings_object();
    store->open(path_);
    store->select_section(section());
    return store;
  }
  const Text& last_key() const { return last_key_; }

 private:
  std::string dir_, path_, contents_;
  Text last_key_;
};

void close(SettingsStore* store) {
  store->destroy();
  delete store;
}

void BM_ReadText(benchmark::State& state) {
  BenchFile file(state.range(0));
  SettingsStore* store = file.open();
  for (auto _ : state) benchmark::DoNotOptimize(store->read_text(file.last_key()));
  close(store);
}

void BM_WriteTextSameLength(benchmark::State& state) {
  BenchFile file(state);
  SettingsStore* store = file.open();
  bool flip = false;
  for (auto _ : state) store->write_text(file.last_key(), (flip = !flip) ? "AAAAAAAA" : "BBBBBBBB");
  close(store);
}

void BM_WriteTextLonger(benchmark::State& state) {
  BenchFile file(state);
  SettingsStore* store = file.open();
  for (auto _ : state) {
    store->write_text(file.last_key(), "a considerably longer value than before");
    state.PauseTiming();
    store->write_text(file.last_key(), "short");
    state.ResumeTiming();
  }
  close(store);
}

void BM_WriteTextLongerNearStart(benchmark::State& state) {
  BenchFile file(state);
  SettingsStore* store = file.open();
  for (auto _ : state) {
    store->write_text("key0", "a considerably longer value than before");
    state.PauseTiming();
    store->write_text("key0", "short");
    state.ResumeTiming();
  }
  close(store);
}

void BM_WriteTextNewKey(benchmark::State& state) {
  BenchFile file(state);
  SettingsStore* store = file.open();
  int64_t n = 0;
  for (auto _ : state) {
    store->write_text("new_key_" + std::to_string(n++), "1");
    if (n % 64 == 0) {  // keep the file near its size
      state.PauseTiming();
      close(store);
      store = file.open();
      state.ResumeTiming();
    }
  }
  close(store);
}

void BM_WriteTextNewSection(benchmark::State& state) {
  BenchFile file(state);
  SettingsStore* store = file.open();
  int64_t n = 0;
  for (auto _ : state) {
    store->select_section("new_section_" + std::to_string(n++));
    store->write_text("k", "1");
    if (n % 64 == 0) {
      state.PauseTiming();
      close(store);
      store = file.open();
      state.ResumeTiming();
    }
  }
  close(store);
}

BENCHMARK(BM_ReadText)->Arg(100)->Arg(10000)->Arg(1000000);
const std::vector<std::vector<int64_t>> WRITE_ARGS = {{100, 10000, 1000000}, {1, 0}};
BENCHMARK(BM_WriteTextSameLength)->ArgsProduct(WRITE_ARGS);
BENCHMARK(BM_WriteTextLonger)->ArgsProduct(WRITE_ARGS);
BENCHMARK(BM_WriteTextLongerNearStart)->ArgsProduct(WRITE_ARGS);
BENCHMARK(BM_WriteTextNewKey)->ArgsProduct(WRITE_ARGS);
BENCHMARK(BM_WriteTextNewSection)->ArgsProduct(WRITE_ARGS);

}  // namespace

BENCHMARK_MAIN();
