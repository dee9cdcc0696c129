/*
 * Times the project's list_keys_with_value on one-section files of 8,000, 16,000 and 32,000 keys
 * to show how its cost grows with section size. Each file is generated and opened once, then every
 * repetition times only the listing on each store in turn. Medians are printed with each size's
 * ratio to the one before, the match counts are checked against a count made independently of the
 * store, and the stores and files are then disposed of.
 */
#include "filtered_listing.h"

#include <cstdio>
#include <filesystem>
#include <vector>

#include "bench_files.h"
#include "checks.h"
#include "figures.h"
#include "settings/settings_store.h"

namespace peers {

namespace {

// Each size doubles the last, so the growth column is read against 2 for linear and 4 for
// quadratic cost.
constexpr int64_t SECTION_SIZES[] = {8000, 16000, 32000};
const std::string SEARCHED_VALUE = "value_7";  // a prefix: value_7, value_7x and value_7xx match

// Applies the same prefix rule to the values the file generator wrote: of every 1,000 keys,
// value_7, value_70 to 79 and value_700 to 799 match, 111 in all, so 8,000 keys give 888.
size_t expected_matches(int64_t keys) {
  size_t count = 0;
  for (int64_t i = 0; i < keys; ++i)
    if (value_text(i % 1000).starts_with(SEARCHED_VALUE)) ++count;
  return count;
}

}  // namespace

void run_filtered_listing(const std::string& work_dir, int repetitions) {
  std::vector<settings::SettingsStore*> stores;
  std::vector<std::vector<double>> samples(std::size(SECTION_SIZES));
  std::vector<size_t> found(std::size(SECTION_SIZES));
  for (int64_t keys : SECTION_SIZES) {
    std::string path = work_dir + "/one_section_" + std::to_string(keys) + ".ini";
    generate_one_section_file(path, keys);
    stores.push_back(settings::create_settings_object());
    stores.back()->open(path, settings::STORAGE_FILE_HELD);
  }
  for (int rep = 0; rep < repetitions; ++rep) {
    for (size_t s = 0; s < stores.size(); ++s) {
      // A fresh list each repetition, so earlier results cannot accumulate in it.
      std::vector<settings::Text> keys;
      samples[s].push_back(time_ns(
          [&] { found[s] = stores[s]->list_keys_with_value(SEARCHED_VALUE, keys, "only"); }));
    }
  }
  std::printf(
      "\nlist_keys_with_value(\"%s\", keys, section) on ONE section, project only; "
      "%d repetitions, medians\n",
      SEARCHED_VALUE.c_str(), repetitions);
  std::printf("%-18s %10s %12s   %s\n", "keys in section", "matches", "time", "growth");
  double previous = 0;
  for (size_t s = 0; s < stores.size(); ++s) {
    double m = median(samples[s]);
    std::string growth = "-";
    // The first size has no previous median, so its growth shows "-".
    if (previous > 0) {
      char text[64];
      std::snprintf(text, sizeof text, "%.2fx for 2x the keys (linear 2, quadratic 4)",
                    m / previous);
      growth = text;
    }
    std::printf("%-18s %10zu %12s   %s\n", with_commas(SECTION_SIZES[s]).c_str(), found[s],
                format_duration(m).c_str(), growth.c_str());
    check(found[s] == expected_matches(SECTION_SIZES[s]), "project",
          "filtered listing found " + std::to_string(found[s]) + ", expected " +
              std::to_string(expected_matches(SECTION_SIZES[s])));
    previous = m;
  }
  for (size_t s = 0; s < stores.size(); ++s) {
    // Each store is destroyed before it is deleted, and its generated file is removed afterwards.
    stores[s]->destroy();
    delete stores[s];
    std::filesystem::remove(work_dir + "/one_section_" + std::to_string(SECTION_SIZES[s]) + ".ini");
  }
  std::fflush(stdout);
}

}  // namespace peers
