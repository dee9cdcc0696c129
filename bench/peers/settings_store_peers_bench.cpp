// The settings store side by side with the libraries a program would pick instead (QSettings,
// GKeyFile, Boost property_tree, SimpleIni, inih) on generated files of 100 to 1,000,000 keys. Each
// cell's median over the repetitions is printed with the project's time as a ratio to the fastest
// peer; the project's load also as a ratio to its floor (open + fstat + one read of the file).
//
//   settings_store_peers_bench [--sizes 100,10000,...] [--quick] [--reps N] [--dir FOLDER]
#include <glib.h>
#include <ini.h>
#include <malloc.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <QtGlobal>
#include <boost/version.hpp>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bench_files.h"
#include "checks.h"
#include "figures.h"
#include "filtered_listing.h"
#include "peer_cells.h"

// The two libraries name no version at run time; these are the Debian packages' (bookworm).
#define SIMPLEINI_VERSION "4.19"
#define INIH_VERSION "r55"

namespace {

using namespace peers;

struct Options {
  std::vector<int64_t> sizes{100, 10000, 100000, 1000000};
  bool quick = false;
  int repetitions = 0;  // 0: chosen by size
  bool cold_edits = false;
  std::string dir;
};

void usage() {
  std::printf(
      "usage: settings_store_peers_bench [--sizes N,N,...] [--quick] [--reps N] [--cold-edits]\n"
      "                                  [--dir FOLDER]\n"
      "  --sizes   numbers of keys of the generated files (default 100,10000,100000,1000000)\n"
      "  --quick   a few repetitions per cell, for a first look (the medians are rougher)\n"
      "  --reps    the same number of repetitions at every size\n"
      "  --cold-edits  time each edit without an untimed edit of the same key just before it\n"
      "  --dir     where the files are made (default $TMPDIR or /tmp); the file system matters:\n"
      "            QSettings and GKeyFile sync the file to disk on save\n");
}

bool parse_options(int argc, char** argv, Options& options) {
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    auto next = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
    if (arg == "--quick") {
      options.quick = true;
    } else if (arg == "--cold-edits") {
      options.cold_edits = true;
    } else if (arg == "--sizes") {
      const char* list = next();
      if (!list) return false;
      options.sizes.clear();
      std::stringstream in(list);
      for (std::string item; std::getline(in, item, ',');) {
        int64_t keys = std::atoll(item.c_str());
        if (keys < 1) return false;
        options.sizes.push_back(keys);
      }
    } else if (arg == "--reps") {
      const char* count = next();
      if (!count || std::atoi(count) < 1) return false;
      options.repetitions = std::atoi(count);
    } else if (arg == "--dir") {
      const char* dir = next();
      if (!dir) return false;
      options.dir = dir;
    } else {
      return false;
    }
  }
  return !options.sizes.empty();
}

// Fewer repetitions for the big files, so that the whole default run stays within about five
// minutes on a busy machine.
int repetitions_for(int64_t keys, const Options& options) {
  if (options.repetitions) return options.repetitions;
  if (keys <= 1000) return options.quick ? 7 : 31;
  if (keys <= 20000) return options.quick ? 5 : 21;
  if (keys <= 200000) return options.quick ? 3 : 7;
  return options.quick ? 1 : 3;
}

std::string file_system_of(const std::string& dir) {
  struct statfs info {};
  if (statfs(dir.c_str(), &info) != 0) return "unknown file system";
  switch (static_cast<unsigned long>(info.f_type)) {
    case 0x01021994:
      return "tmpfs";
    case 0xEF53:
      return "ext4";
    case 0x9123683E:
      return "btrfs";
    case 0x58465342:
      return "xfs";
    case 0x794C7630:
      return "overlayfs";
  }
  char text[40];
  std::snprintf(text, sizeof text, "file system 0x%lx", static_cast<unsigned long>(info.f_type));
  return text;
}

std::string load_average() {
  std::ifstream in("/proc/loadavg");
  std::string first;
  in >> first;
  return first.empty() ? "?" : first;
}

void print_size_header(const SettingsFile& file, int repetitions) {
  std::printf(
      "\n== %s keys: %s sections of up to %lld keys, %s bytes; %d repetitions, medians ==\n",
      with_commas(file.keys).c_str(), with_commas(file.sections).c_str(),
      static_cast<long long>(KEYS_PER_SECTION), with_commas(file.bytes).c_str(), repetitions);
}

// The figures the listings and the load are held to, for one size.
struct SizeSummary {
  int64_t keys = 0;
  double load = 0, floor = 0;
  double sections = 0, sections_peer = 0;
  double keys_listing = 0, keys_peer = 0;
  std::string sections_peer_name, keys_peer_name;
};

SizeSummary summarize(const SettingsFile& file, const CellTable& table) {
  static const std::vector<std::string> names = {"project", "QSettings", "GKeyFile",
                                                 "ptree",   "SimpleIni", "inih"};
  SizeSummary s;
  s.keys = file.keys;
  s.load = table.median_of(WARM_LOAD_CELL, 0);
  s.floor = table.median_of(FLOOR_CELL, 0);
  size_t peer = 0;
  s.sections = table.median_of(LIST_SECTIONS_CELL, 0);
  s.sections_peer = table.fastest_peer(LIST_SECTIONS_CELL, peer);
  s.sections_peer_name = names[peer];
  s.keys_listing = table.median_of(LIST_KEYS_CELL, 0);
  s.keys_peer = table.fastest_peer(LIST_KEYS_CELL, peer);
  s.keys_peer_name = names[peer];
  return s;
}

void print_summary(const std::vector<SizeSummary>& sizes) {
  std::printf("\n== The listings and the load, as ratios (medians) ==\n");
  std::printf("%10s  %-34s  %-34s  %s\n", "keys", "list all sections: project / fastest",
              "list one section's keys: project / fastest", "warm load / floor");
  for (const SizeSummary& s : sizes) {
    char sections[80], keys[80], load[80];
    std::snprintf(sections, sizeof sections, "%s / %s (%s) = %.2fx",
                  format_duration(s.sections).c_str(), format_duration(s.sections_peer).c_str(),
                  s.sections_peer_name.c_str(), s.sections / s.sections_peer);
    std::snprintf(keys, sizeof keys, "%s / %s (%s) = %.2fx",
                  format_duration(s.keys_listing).c_str(), format_duration(s.keys_peer).c_str(),
                  s.keys_peer_name.c_str(), s.keys_listing / s.keys_peer);
    std::snprintf(load, sizeof load, "%s / %s = %.2fx", format_duration(s.load).c_str(),
                  format_duration(s.floor).c_str(), s.load / s.floor);
    std::printf("%10s  %-34s  %-34s  %s\n", with_commas(static_cast<uint64_t>(s.keys)).c_str(),
                sections, keys, load);
  }
  // The last section holds 100 keys in every file of 10,000 keys or more.
  const SizeSummary* base = nullptr;
  for (const SizeSummary& s : sizes)
    if (s.keys == 10000) base = &s;
  if (base == nullptr) return;
  std::printf("the same 100-key section's listing against its time at 10,000 keys:");
  for (const SizeSummary& s : sizes) {
    if (s.keys < 10000) continue;
    std::printf("  %s keys %.2fx", with_commas(static_cast<uint64_t>(s.keys)).c_str(),
                s.keys_listing / base->keys_listing);
  }
  std::printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
  // Freed memory stays with the process. Otherwise whether a load pays the kernel for fresh pages
  // (on a virtual machine up to ten times the work itself) depends on what the allocator happened
  // to give back before, and the same load measured 0.13 or 2.3 ms from one run to the next.
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
  mallopt(M_TRIM_THRESHOLD, 1 << 30);

  Options options;
  if (!parse_options(argc, argv, options)) {
    usage();
    return 2;
  }
  std::string base = options.dir;
  if (base.empty()) base = std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp";
  std::string pattern = base + "/settings_peers_XXXXXX";
  if (!mkdtemp(pattern.data())) {
    std::fprintf(stderr, "cannot make a folder in %s\n", base.c_str());
    return 1;
  }
  const std::string work_dir = pattern;
  std::vector<SizeSummary> summaries;
  auto started = std::chrono::steady_clock::now();

  std::printf(
      "settings store (held file) vs QSettings %s (IniFormat), GKeyFile (GLib %u.%u.%u), "
      "Boost %d.%d property_tree (ini_parser), SimpleIni %s, inih %s\n",
      qVersion(), glib_major_version, glib_minor_version, glib_micro_version,
      BOOST_VERSION / 100000, BOOST_VERSION / 100 % 1000, SIMPLEINI_VERSION, INIH_VERSION);
  std::printf("files in %s (%s); load average %s\n", work_dir.c_str(),
              file_system_of(work_dir).c_str(), load_average().c_str());

  for (int64_t keys : options.sizes) {
    SettingsFile file = generate_sections_file(work_dir + "/settings.ini", keys);
    CellRun run;
    run.work_dir = work_dir;
    run.repetitions = repetitions_for(keys, options);
    run.check_written_files = keys <= 100000;
    run.warm_up = keys <= 100000;
    run.warm_edits = !options.cold_edits;
    CellTable table({"project", "QSettings", "GKeyFile", "ptree", "SimpleIni", "inih"});
    try {
      run_read_cells(file, run, table);
      run_edit_cells(file, run, table);
    } catch (const std::exception& error) {
      check(false, "bench", std::string("stopped by an exception: ") + error.what());
    }
    print_size_header(file, run.repetitions);
    table.print();
    summaries.push_back(summarize(file, table));
    std::filesystem::remove(file.path);
  }

  print_summary(summaries);
  run_filtered_listing(work_dir, options.quick ? 3 : 11);

  std::filesystem::remove_all(work_dir);
  double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  std::printf("\nwhole run %.0f s; load average %s\n", seconds, load_average().c_str());
  if (check_failures()) {
    std::printf("%d CHECKS FAILED: some figures above come from wrong answers\n", check_failures());
    return 1;
  }
  return 0;
}
