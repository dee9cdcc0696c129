#include "peer_cells.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "checks.h"

namespace peers {

namespace {

void check(bool ok, const Peer& peer, const std::string& what) {
  peers::check(ok, peer.name(), what);
}

// Library indexes for one repetition: every library once, starting one further each time.
std::vector<size_t> turn_order(size_t count, int repetition) {
  std::vector<size_t> order;
  for (size_t i = 0; i < count; ++i) order.push_back((i + repetition) % count);
  return order;
}

// The least a load can do: open the file, ask its size, read all of it in one call into memory of
// that size (not filled first), close it.
size_t read_whole_file_floor(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  struct stat st {};
  size_t got = 0;
  if (::fstat(fd, &st) == 0) {
    std::unique_ptr<char[]> bytes(new char[static_cast<size_t>(st.st_size) + 1]);
    ssize_t n = ::read(fd, bytes.get(), static_cast<size_t>(st.st_size));
    got = n > 0 ? static_cast<size_t>(n) : 0;
  }
  ::close(fd);
  return got;
}

std::string file_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Puts the written bytes of the files on disk. Called untimed before every timed edit: the kernel
// slows down any process that writes while much of its written data is still waiting for the
// disk, so without it an edit would pay for the whole-file writes made just before it.
void settle(const std::vector<std::string>& paths) {
  for (const std::string& path : paths) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) continue;
    ::fdatasync(fd);
    ::close(fd);
  }
}

enum class EditKind { SAME_LENGTH, LENGTH_CHANGES, NEW_KEY };

struct EditCell {
  std::string label;
  std::string section, key, old_value;
  EditKind kind;
};

std::vector<EditCell> edit_cells(const SettingsFile& file) {
  const std::string& last_value = file.last_section_value;
  const std::string& first_value = file.first_section_value;
  return {
      {"edit+persist: last section, same length", file.last_section, file.last_section_key,
       last_value, EditKind::SAME_LENGTH},
      {"edit+persist: last section, length changes", file.last_section, file.last_section_key,
       last_value, EditKind::LENGTH_CHANGES},
      {"edit+persist: last section, new key", file.last_section, "new_key", "", EditKind::NEW_KEY},
      {"edit+persist: first section, same length", file.first_section, file.first_section_key,
       first_value, EditKind::SAME_LENGTH},
      {"edit+persist: first section, length changes", file.first_section, file.first_section_key,
       first_value, EditKind::LENGTH_CHANGES},
      {"edit+persist: first section, new key", file.first_section, "new_key", "",
       EditKind::NEW_KEY},
  };
}

std::string new_value(const EditCell& cell) {
  switch (cell.kind) {
    case EditKind::SAME_LENGTH:
      return "VALUE_" + cell.old_value.substr(6);
    case EditKind::LENGTH_CHANGES:
      return cell.old_value + "_longer";
    case EditKind::NEW_KEY:
      break;
  }
  return "new_value";
}

void undo(Peer& peer, const EditCell& cell) {
  if (cell.kind == EditKind::NEW_KEY)
    peer.undo_new_key(cell.section, cell.key);
  else
    peer.undo_write(cell.section, cell.key, cell.old_value);
}

}  // namespace

std::vector<std::unique_ptr<Peer>> make_all_peers() {
  std::vector<std::unique_ptr<Peer>> all;
  all.push_back(make_store_peer());
  all.push_back(make_qsettings_peer());
  all.push_back(make_gkeyfile_peer());
  all.push_back(make_ptree_peer());
  all.push_back(make_simpleini_peer());
  all.push_back(make_inih_peer());
  return all;
}

void run_read_cells(const SettingsFile& file, const CellRun& run, CellTable& recorded) {
  auto all = make_all_peers();
  const std::string& expected_value = file.last_section_value;
  const size_t expected_keys =
      static_cast<size_t>(file.keys - (file.sections - 1) * KEYS_PER_SECTION);
  // A warm-up repetition, not recorded, keeps one-time costs (the first use of each library in
  // the process, the first read of the new file) out of the medians.
  CellTable warm_up(std::vector<std::string>(all.size()));
  for (int rep = run.warm_up ? -1 : 0; rep < run.repetitions; ++rep) {
    CellTable& table = rep < 0 ? warm_up : recorded;
    const auto order = turn_order(all.size(), rep + 1);
    std::vector<std::string> paths(all.size());
    std::vector<double> load_ns(all.size()), lookup_ns(all.size());
    for (size_t i : order) {
      paths[i] = run.work_dir + "/read_" + all[i]->name() + "_" + std::to_string(rep + 1) + ".ini";
      link_or_copy(file.path, paths[i]);
    }
    for (size_t i : order) {
      load_ns[i] = time_ns([&] { all[i]->load(paths[i]); });
      table.add(LOAD_CELL, i, load_ns[i]);
    }
    {
      // The project's load again, warm (its code and data in the caches, as when a program opens
      // its settings a second time), taking turns with the floor of that work on the same file:
      // open + fstat + one read into new memory.
      // A copy of its own: the project's first load holds its file, which keeps others out.
      const std::string warm_path = run.work_dir + "/warm.ini";
      copy_over(file.path, warm_path);
      auto probe = make_store_peer();
      probe->load(warm_path);  // its first use, untimed
      probe->unload();
      for (int turn = 0; turn < 3; ++turn) {
        table.add(WARM_LOAD_CELL, 0, time_ns([&] { probe->load(warm_path); }));
        probe->unload();
        size_t got = 0;
        table.add(FLOOR_CELL, 0, time_ns([&] { got = read_whole_file_floor(warm_path); }));
        if (rep == 0 && turn == 0)
          peers::check(got == file.bytes, "floor", "read " + std::to_string(got) + " bytes");
      }
      std::filesystem::remove(warm_path);
    }
    for (size_t i : order) {
      std::string value;
      lookup_ns[i] =
          time_ns([&] { value = all[i]->read(file.last_section, file.last_section_key); });
      table.add("first lookup after load, last section", i, lookup_ns[i]);
      if (rep == 0) check(value == expected_value, *all[i], "first lookup gave \"" + value + "\"");
    }
    for (size_t i : order) table.add("load + first lookup", i, load_ns[i] + lookup_ns[i]);
    for (size_t i : order) {
      size_t bytes = 0;
      double ns = time_ns([&] {
        for (int n = 0; n < run.reads_per_sample; ++n)
          bytes += all[i]->read(file.last_section, file.last_section_key).size();
      });
      table.add("repeated read of one key", i, ns / run.reads_per_sample);
      if (rep == 0)
        check(bytes == expected_value.size() * run.reads_per_sample, *all[i], "repeated read");
    }
    for (size_t i : order) {
      size_t count = 0;
      table.add(LIST_SECTIONS_CELL, i, time_ns([&] { count = all[i]->list_sections(); }));
      if (rep == 0)
        check(count == static_cast<size_t>(file.sections), *all[i],
              "listed " + std::to_string(count) + " sections");
    }
    for (size_t i : order) {
      size_t count = 0;
      table.add(LIST_KEYS_CELL, i, time_ns([&] { count = all[i]->list_keys(file.last_section); }));
      if (rep == 0)
        check(count == expected_keys, *all[i], "listed " + std::to_string(count) + " keys");
    }
    for (size_t i : order) {
      all[i]->unload();
      std::filesystem::remove(paths[i]);
    }
  }
}

void run_edit_cells(const SettingsFile& file, const CellRun& run, CellTable& table) {
  auto all = make_all_peers();
  std::vector<std::string> paths;
  for (auto& peer : all) {
    paths.push_back(run.work_dir + "/edit_" + peer->name() + ".ini");
    copy_over(file.path, paths.back());
    peer->load(paths.back());
    peer->prepare_edits();
  }
  const auto cells = edit_cells(file);
  for (int rep = 0; rep < run.repetitions; ++rep) {
    const auto order = turn_order(all.size(), rep);
    for (const EditCell& cell : cells) {
      const std::string value = new_value(cell);
      for (size_t i : order) {
        Peer& peer = *all[i];
        bool ok = false;
        // A program shows a setting before the user changes it: the section was used last, so
        // the cell measures the edit, not the order of the cells.
        peer.read(cell.section, cell.key);
        if (run.warm_edits) {
          peer.write(cell.section, cell.key, value);
          undo(peer, cell);
        }
        settle(paths);
        table.add(cell.label, i, time_ns([&] { ok = peer.write(cell.section, cell.key, value); }));
        check(ok, peer, cell.label + ": the write reported a failure");
        if (rep == 0 && run.check_written_files)
          check(file_text(paths[i]).find("\n" + cell.key + "=" + value) != std::string::npos, peer,
                cell.label + ": the file does not hold the new value");
        undo(peer, cell);
      }
    }
  }
  for (size_t i = 0; i < all.size(); ++i) {
    all[i]->unload();
    std::filesystem::remove(paths[i]);
  }
}

}  // namespace peers
