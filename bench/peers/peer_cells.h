// The cells measured on one generated file, every library in turn within each repetition (the
// order rotating from one repetition to the next), so that load on the machine falls on all alike.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "bench_files.h"
#include "figures.h"
#include "peer.h"

namespace peers {

inline const std::string LOAD_CELL = "load (open, ready to read)";
inline const std::string WARM_LOAD_CELL = "warm load (the same file loaded again)";
inline const std::string FLOOR_CELL = "floor of the load: open + fstat + one read";
inline const std::string LIST_SECTIONS_CELL = "list all sections";
inline const std::string LIST_KEYS_CELL = "list keys of one section (last)";

// The project first, then its peers.
std::vector<std::unique_ptr<Peer>> make_all_peers();

struct CellRun {
  std::string work_dir;
  int repetitions = 1;
  int reads_per_sample = 1000;  // the repeated read is timed over this many reads
  bool check_written_files = true;
  bool warm_up = true;  // one unrecorded repetition of the read cells first
  // Each timed edit follows an untimed edit of the same key by the same library, as the
  // keystrokes in a settings box do; otherwise the other libraries' cells in between leave it
  // cold caches.
  bool warm_edits = true;
};

// Load, first lookup, repeated read and the listings; each repetition loads anew under a name
// the library has never seen.
void run_read_cells(const SettingsFile& file, const CellRun& run, CellTable& table);
// Six edits, each persisted, on copies of the file that stay loaded; after each edit the value
// (or the file) is put back untimed so that every repetition starts from the same text.
void run_edit_cells(const SettingsFile& file, const CellRun& run, CellTable& table);

}  // namespace peers
