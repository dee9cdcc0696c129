// Loading, looking up and listing on a held file of 10,000 keys (100 sections of 100 keys), and the
// filtered key listing on one section of 8,000 to 32,000 keys, where a cost per match that grows
// with the section would show as a time growing faster than the section.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/ui_hooks.h"
#include "settings/settings_store.h"

namespace {

using settings::SettingsStore;
using settings::Text;

std::string sections_text(int sections, int keys_per_section) {
  std::string text;
  for (int s = 0; s < sections; ++s) {
    if (s) text += "\r\n";
    text += "[section_" + std::to_string(s) + "]";
    for (int k = 0; k < keys_per_section; ++k)
      text += "\r\nkey_" + std::to_string(k) + "=value_" + std::to_string(k % 10);
  }
  return text;
}

// A held file with the text, and a store on it.
class Fixture {
 public:
  explicit Fixture(const std::string& text) {
    char pattern[] = "/tmp/settings_lookup_bench_XXXXXX";
    dir_ = mkdtemp(pattern);
    path_ = dir_ + "/bench.ini";
    platform::write_whole_file(path_, text);
    store_ = settings::create_settings_object();
    store_->open(path_);
  }
  ~Fixture() {
    store_->destroy();
    delete store_;
    std::filesystem::remove_all(dir_);
  }
  SettingsStore& store() { return *store_; }
  const Text& path() const { return path_; }

 private:
  std::string dir_;
  Text path_;
  SettingsStore* store_;
};

const std::string& ten_thousand_keys() {
  static const std::string text = sections_text(100, 100);
  return text;
}

void BM_Load(benchmark::State& state) {
  Fixture fixture(ten_thousand_keys());
  for (auto _ : state) benchmark::DoNotOptimize(fixture.store().load_file(fixture.path()));
}

void BM_FirstLookupAfterLoad(benchmark::State& state) {
  Fixture fixture(ten_thousand_keys());
  for (auto _ : state) {
    state.PauseTiming();
    fixture.store().load_file(fixture.path());
    state.ResumeTiming();
    benchmark::DoNotOptimize(fixture.store().read_value("section_99", "key_99"));
  }
}

// The same without pausing the clock around the load: the first lookup's cost is the difference
// from BM_Load.
void BM_LoadAndFirstLookup(benchmark::State& state) {
  Fixture fixture(ten_thousand_keys());
  for (auto _ : state) {
    fixture.store().load_file(fixture.path());
    benchmark::DoNotOptimize(fixture.store().read_value("section_99", "key_99"));
  }
}

void BM_RepeatedRead(benchmark::State& state) {
  Fixture fixture(ten_thousand_keys());
  for (auto _ : state) benchmark::DoNotOptimize(fixture.store().read_value("section_99", "key_99"));
}

// A read in each of the 100 sections in turn, so that no read is served by the section cache: the
// cost of a lookup that finds the section anew.
void BM_ReadEachSection(benchmark::State& state) {
  Fixture fixture(ten_thousand_keys());
  std::vector<Text> names;
  for (int s = 0; s < 100; ++s) names.push_back("section_" + std::to_string(s));
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(fixture.store().read_value(names[i], "key_50"));
    i = (i + 1) % names.size();
  }
}

void BM_ListAllSections(benchmark::State& state) {
  Fixture fixture(ten_thousand_keys());
  std::vector<Text> out;
  for (auto _ : state) benchmark::DoNotOptimize(fixture.store().list_sections(out));
  state.counters["found"] = static_cast<double>(out.size());
}

void BM_ListKeysOfOneSection(benchmark::State& state) {
  Fixture fixture(ten_thousand_keys());
  std::vector<Text> out;
  for (auto _ : state)
    benchmark::DoNotOptimize(fixture.store().list_keys(out, "", "", "section_50"));
  state.counters["found"] = static_cast<double>(out.size());
}

// One section of range(0) keys; a tenth of them hold the value looked for.
void BM_ListKeysWithValueInOneSection(benchmark::State& state) {
  Fixture fixture(sections_text(1, static_cast<int>(state.range(0))));
  std::vector<Text> out;
  for (auto _ : state)
    benchmark::DoNotOptimize(fixture.store().list_keys_with_value("value_7", out, "section_0"));
  state.counters["found"] = static_cast<double>(out.size());
}

// One event pump, as every listing line makes: with no runtime installed (argument 0), and with
// a handler that does nothing (1).
void BM_Pump(benchmark::State& state) {
  if (state.range(0) != 0) platform::set_pump_hook([] {});
  for (auto _ : state) platform::pump_pending_events();
  platform::set_pump_hook(nullptr);
}

BENCHMARK(BM_Pump)->Arg(0)->Arg(1);
BENCHMARK(BM_Load)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FirstLookupAfterLoad)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LoadAndFirstLookup)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RepeatedRead);
BENCHMARK(BM_ReadEachSection);
BENCHMARK(BM_ListAllSections)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ListKeysOfOneSection)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ListKeysWithValueInOneSection)
    ->Arg(8000)
    ->Arg(16000)
    ->Arg(32000)
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
