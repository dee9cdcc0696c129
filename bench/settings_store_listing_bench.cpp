// The store's listings over a settings text of about 10 MB, held in a file and in memory only:
// 29,000 sections of 20 keys each. Further runs on texts that no program of ours writes: one
// section of half a million keys, and a text strewn with zero bytes and 0x1A.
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

constexpr int SECTIONS = 29000;
constexpr int KEYS_PER_SECTION = 20;

std::string many_sections() {
  std::string text;
  text.reserve(11 << 20);
  for (int s = 0; s < SECTIONS; ++s) {
    if (s) text += "\r\n";
    text += "[section_" + std::to_string(s) + "]";
    for (int k = 0; k < KEYS_PER_SECTION; ++k)
      text += "\r\nkey_" + std::to_string(k) + "=value_" + std::to_string((s + k) % 1000);
  }
  return text;
}

std::string one_big_section() {
  std::string text = "[only]";
  for (int k = 0; k < SECTIONS * KEYS_PER_SECTION; ++k)
    text += "\r\nkey_" + std::to_string(k) + "=value_" + std::to_string(k % 1000);
  return text;
}

std::string bad_bytes() {
  std::string text = many_sections();
  for (size_t i = 7; i < text.size(); i += 97) text[i] = (i / 97) % 2 ? '\0' : '\x1A';
  return text;
}

// A store on a file holding the text: held, or loaded and released (the listings then read an
// in-memory copy).
class Fixture {
 public:
  Fixture(const std::string& text, bool held) {
    char pattern[] = "/tmp/settings_listing_bench_XXXXXX";
    dir_ = mkdtemp(pattern);
    Text path = dir_ + "/bench.ini";
    platform::write_whole_file(path, text);
    store_ = settings::create_settings_object();
    store_->open(path, held ? settings::STORAGE_FILE_HELD : settings::STORAGE_FILE_LOADED);
  }
  ~Fixture() {
    store_->destroy();
    delete store_;
    std::filesystem::remove_all(dir_);
  }
  SettingsStore& store() { return *store_; }

 private:
  std::string dir_;
  SettingsStore* store_;
};

template <typename List>
void run(benchmark::State& state, const std::string& text, bool held, List list) {
  Fixture fixture(text, held);
  std::vector<Text> out;
  for (auto _ : state) benchmark::DoNotOptimize(list(fixture.store(), out));
  state.counters["found"] = static_cast<double>(out.size());
  state.counters["MB"] = static_cast<double>(text.size()) / (1 << 20);
}

const std::string& sections_text() {
  static const std::string text = many_sections();
  return text;
}

void BM_ListSections(benchmark::State& state) {
  run(state, sections_text(), state.range(0),
      [](SettingsStore& s, auto& out) { return s.list_sections(out); });
}
void BM_ListKeys(benchmark::State& state) {
  run(state, sections_text(), state.range(0),
      [](SettingsStore& s, auto& out) { return s.list_keys(out); });
}
void BM_ListKeysOfOneSection(benchmark::State& state) {
  run(state, sections_text(), state.range(0),
      [](SettingsStore& s, auto& out) { return s.list_keys(out, "", "", "section_28999"); });
}
// With an event handler installed, a handler could change the text at any line: the listing walks
// the whole text, letting events run once per line, as it did before the index answered it.
void BM_ListKeysOfOneSectionWhileEventsCanRun(benchmark::State& state) {
  platform::set_pump_hook([] {});
  run(state, sections_text(), true,
      [](SettingsStore& s, auto& out) { return s.list_keys(out, "", "", "section_28999"); });
  platform::set_pump_hook(nullptr);
}
void BM_ListSectionsWithKey(benchmark::State& state) {
  run(state, sections_text(), true,
      [](SettingsStore& s, auto& out) { return s.list_sections_with_key("key_7", out); });
}
void BM_ListKeysWithValue(benchmark::State& state) {
  run(state, sections_text(), true,
      [](SettingsStore& s, auto& out) { return s.list_keys_with_value("value_7", out); });
}
void BM_ListKeysWithValueInSection(benchmark::State& state) {
  run(state, sections_text(), true, [](SettingsStore& s, auto& out) {
    return s.list_keys_with_value("value_7", out, "section_12000");
  });
}

// One section of 500,000 keys: every match walks up to the one header.
void BM_BigSectionListKeysWithValueInSection(benchmark::State& state) {
  static const std::string text = one_big_section();
  run(state, text, true,
      [](SettingsStore& s, auto& out) { return s.list_keys_with_value("value_77", out, "only"); });
}
void BM_BigSectionListSectionsWithKey(benchmark::State& state) {
  static const std::string text = one_big_section();
  run(state, text, true,
      [](SettingsStore& s, auto& out) { return s.list_sections_with_key("key_499999", out); });
}

void BM_BadBytesListKeys(benchmark::State& state) {
  static const std::string text = bad_bytes();
  run(state, text, state.range(0), [](SettingsStore& s, auto& out) { return s.list_keys(out); });
}
void BM_BadBytesListSections(benchmark::State& state) {
  static const std::string text = bad_bytes();
  run(state, text, state.range(0),
      [](SettingsStore& s, auto& out) { return s.list_sections(out); });
}

// Argument: 1 for the held file, 0 for the in-memory copy.
BENCHMARK(BM_ListSections)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond)->Iterations(3);
BENCHMARK(BM_ListKeys)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ListKeysOfOneSection)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond)->Iterations(3);
BENCHMARK(BM_ListKeysOfOneSectionWhileEventsCanRun)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ListSectionsWithKey)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ListKeysWithValue)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ListKeysWithValueInSection)->Unit(benchmark::kMicrosecond)->Iterations(3);
BENCHMARK(BM_BigSectionListKeysWithValueInSection)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_BigSectionListSectionsWithKey)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_BadBytesListKeys)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_BadBytesListSections)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
