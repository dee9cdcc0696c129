// One settings library behind the operations the benchmark compares. Every read gives an owned
// std::string and every listing the number of names it produced, so each library does the same
// work a caller holding std::string names would ask of it.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

namespace peers {

class Peer {
 public:
  virtual ~Peer() = default;
  virtual const char* name() const = 0;

  // Opens the file, ready to read (timed as "load").
  virtual void load(const std::string& path) = 0;
  // Releases what load made; untimed. A library that writes on release (QSettings) may do so.
  virtual void unload() = 0;

  virtual std::string read(const std::string& section, const std::string& key) = 0;
  virtual size_t list_sections() = 0;
  virtual size_t list_keys(const std::string& section) = 0;

  // Sets the value and makes it persistent: the peers rewrite the whole file, the store writes
  // through to its held file. False when the library reported a failure.
  virtual bool write(const std::string& section, const std::string& key,
                     const std::string& value) = 0;

  // Untimed, before the edit cells: whatever the library would otherwise do on the first write
  // only (QSettings parses every section before it can save).
  virtual void prepare_edits() {}
  // Untimed, after an edit: the loaded settings hold the original value again. The peers do it in
  // memory only, since their next write rewrites the whole file anyway; the store writes through.
  virtual void undo_write(const std::string& section, const std::string& key,
                          const std::string& old_value) = 0;
  // Untimed, after a new key was written: the key is gone again.
  virtual void undo_new_key(const std::string& section, const std::string& key) = 0;
};

std::unique_ptr<Peer> make_store_peer();
std::unique_ptr<Peer> make_qsettings_peer();
std::unique_ptr<Peer> make_gkeyfile_peer();
std::unique_ptr<Peer> make_ptree_peer();
std::unique_ptr<Peer> make_simpleini_peer();
std::unique_ptr<Peer> make_inih_peer();

}  // namespace peers
