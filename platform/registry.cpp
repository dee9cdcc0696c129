/*
 * Keeps the string values of a small registry-like store in one text file, a line per value with
 * root, key, name and value split by tabs. Each call loads the whole file into a map indexed by
 * root and by ASCII-lowercased key and name, looks up or changes it, and for a change writes the
 * whole file back through a temporary file renamed over the old one. A process-wide mutex orders
 * this program's threads. Writes and deletes also hold an exclusive flock on a lock file beside
 * it, so copies of the program do not lose each other's changes. Reads take only the mutex.
 */
#include "platform/registry.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <thread>
#include <tuple>

#include "platform/text_operations.h"

namespace platform {
namespace {

// One stored value. Keys and value names keep their spelling; lookups ignore ASCII case.
struct Entry {
  Text key;
  Text name;
  Text value;
};
using Index = std::tuple<int32_t, Text, Text>;  // root, folded key, folded name
using Table = std::map<Index, Entry>;

std::mutex registry_mutex;

// The roots are the five numbers 1 to 5 from the header; any other root, 0 included, is refused
// before the file is touched.
bool valid_root(int32_t root) { return root >= REGISTRY_CLASSES_ROOT && root <= REGISTRY_USERS; }

// Splits at the last "\" (as a character of its own): the key before it, the value's name after.
void split_full_name(const Text& full_name, Text& key, Text& name) {
  // The search stays at -1 when there is no separator, so the whole text becomes the name and the
  // key is empty. When each backslash counts as a separator, "Software\App\Volume" gives key
  // "Software\App" and name "Volume".
  int32_t last = -1;
  for (size_t i = 0; i < full_name.size(); ++i)
    if (full_name[i] == '\\' && is_path_separator_at(full_name, i)) last = static_cast<int32_t>(i);
  if (last < 0) {
    key.clear();
    name = full_name;
  } else {
    key = full_name.substr(0, static_cast<size_t>(last));
    name = full_name.substr(static_cast<size_t>(last) + 1);
  }
}

// The backslash is doubled and tab, newline, carriage return and NUL become two-character escapes,
// so no text can add a field or a line. unescape reads them back.
std::string escape(const Text& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '\\':
        out += "\\\\";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\0':
        out += "\\0";
        break;
      default:
        out += c;
    }
  }
  return out;
}

Text unescape(std::string_view text) {
  Text out;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    // A lone backslash at the very end is kept as it is. An escape it does not know, such as "\x",
    // yields just the second character.
    if (c != '\\' || i + 1 == text.size()) {
      out += c;
      continue;
    }
    char e = text[++i];
    out += e == 't' ? '\t' : e == 'n' ? '\n' : e == 'r' ? '\r' : e == '0' ? '\0' : e;
  }
  return out;
}

// The folder comes from the environment as the platform's own name, so these read and write by
// that name rather than through the file layer's texts.
bool read_native(const std::string& path, std::string& contents) {
  // Appends to `contents`, so the caller passes an empty string.
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  char chunk[65536];
  size_t n;
  while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) contents.append(chunk, n);
  bool ok = !std::ferror(f);
  std::fclose(f);
  return ok;
}

bool write_native(const std::string& path, const std::string& contents) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  bool ok = std::fwrite(contents.data(), 1, contents.size(), f) == contents.size();
  return std::fclose(f) == 0 && ok;
}

std::string file_path() { return registry_directory() + "/registry.txt"; }

Table load_table() {
  Table table;
  Bytes contents;
  // A missing file gives an empty table, so the first write creates the file.
  if (!read_native(file_path(), contents)) return table;
  for (const Text& line : split_text(contents, "\n")) {
    std::vector<Text> fields = split_text(line, "\t");
    // Lines without exactly four fields are skipped.
    if (fields.size() != 4) continue;
    int32_t root = std::atoi(fields[0].c_str());
    Entry e{unescape(fields[1]), unescape(fields[2]), unescape(fields[3])};
    // A later line with the same folded index replaces an earlier one.
    table[{root, lower_ascii_letters(e.key), lower_ascii_letters(e.name)}] = e;
  }
  return table;
}

bool make_directories(const std::string& path) {
  // Tries each prefix ending just before a '/', then the whole path. Starting at 1 skips the empty
  // prefix of an absolute path, so "/a/b" tries "/a", then "/a/b". A prefix that exists but is not
  // a folder fails. EEXIST is accepted because another process may create the folder between stat
  // and mkdir.
  for (size_t i = 1; i <= path.size(); ++i) {
    if (i < path.size() && path[i] != '/') continue;
    std::string part = path.substr(0, i);
    struct stat st;
    if (stat(part.c_str(), &st) == 0) {
      if (!S_ISDIR(st.st_mode)) return false;
      continue;
    }
    if (mkdir(part.c_str(), 0777) != 0 && errno != EEXIST) return false;
  }
  return true;
}

bool save_table(const Table& table) {
  std::string text;
  for (const auto& [index, e] : table)
    text += std::to_string(std::get<0>(index)) + "\t" + escape(e.key) + "\t" + escape(e.name) +
            "\t" + escape(e.value) + "\n";
  std::string path = file_path();
  // The text is written in full to "registry.txt.new" and only then renamed over the file, so a
  // reader finds the old file or the new one and never a half-written one.
  std::string temp = path + ".new";
  if (!write_native(temp, text)) return false;
  return rename(temp.c_str(), path.c_str()) == 0;
}

// Serialises read-modify-write between copies of the program, for at most about two seconds.
class FileLock {
 public:
  // Up to 200 non-blocking tries 10 ms apart, about two seconds, so a stuck holder cannot hang the
  // caller. When open fails or time runs out, locked() stays false and the caller gives up. The
  // lock ends when the destructor closes the descriptor.
  FileLock() {
    std::string path = registry_directory() + "/registry.lock";
    fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd_ < 0) return;
    for (int i = 0; i < 200; ++i) {
      if (flock(fd_, LOCK_EX | LOCK_NB) == 0) {
        locked_ = true;
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  ~FileLock() {
    if (fd_ >= 0) ::close(fd_);
  }
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  bool locked() const { return locked_; }

 private:
  int fd_ = -1;
  bool locked_ = false;
};

}  // namespace

std::string registry_directory() {
  // The explicit folder comes first, then XDG_CONFIG_HOME. An unset or empty HOME falls back to
  // the relative "./.config/duty_pause".
  if (const char* dir = std::getenv("DUTY_PAUSE_REGISTRY_DIR"); dir && *dir) return dir;
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg)
    return std::string(xdg) + "/duty_pause";
  const char* home = std::getenv("HOME");
  return std::string(home && *home ? home : ".") + "/.config/duty_pause";
}

bool set_registry_text(int32_t root, const Text& full_name, const Text& text) {
  if (!valid_root(root)) return false;
  Entry e;
  split_full_name(full_name, e.key, e.name);
  e.value = text;
  std::lock_guard<std::mutex> guard(registry_mutex);
  if (!make_directories(registry_directory())) return false;
  // The folder must exist before the lock file can be opened inside it.
  FileLock lock;
  if (!lock.locked()) return false;
  Table table = load_table();
  // Replaces any entry whose key and name differ only in ASCII case, and the new spelling is what
  // gets saved.
  table[{root, lower_ascii_letters(e.key), lower_ascii_letters(e.name)}] = e;
  return save_table(table);
}

Text registry_text_value(int32_t root, const Text& full_name, const Text& default_text) {
  if (!valid_root(root)) return default_text;
  Text key, name;
  split_full_name(full_name, key, name);
  std::lock_guard<std::mutex> guard(registry_mutex);
  Table table = load_table();
  auto it = table.find({root, lower_ascii_letters(key), lower_ascii_letters(name)});
  return it == table.end() ? default_text : it->second.value;
}

bool delete_registry_value(int32_t root, const Text& full_name) {
  if (!valid_root(root)) return false;
  Text key, name;
  split_full_name(full_name, key, name);
  std::lock_guard<std::mutex> guard(registry_mutex);
  FileLock lock;
  if (!lock.locked()) return false;
  Table table = load_table();
  // When nothing matched, the file is not rewritten.
  if (table.erase({root, lower_ascii_letters(key), lower_ascii_letters(name)}) == 0) return false;
  return save_table(table);
}

}  // namespace platform
