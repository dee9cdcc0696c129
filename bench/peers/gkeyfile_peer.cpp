// GLib's GKeyFile, loaded keeping comments as an editing program would. Saving goes through
// g_file_set_contents: a temporary file renamed over the original.
#include <glib.h>

#include "peer.h"

namespace peers {
namespace {

// Wraps one GKeyFile, which file_ holds from load until unload; write changes it in memory, then
// saves the whole file to the path remembered at load.
class GKeyFilePeer : public Peer {
 public:
  ~GKeyFilePeer() override { unload(); }
  const char* name() const override { return "GKeyFile"; }

  void load(const std::string& path) override {
    path_ = path;
    file_ = g_key_file_new();
    // The load result and error are not checked, so later calls answer from whatever the key file
    // ended up holding.
    g_key_file_load_from_file(file_, path.c_str(), G_KEY_FILE_KEEP_COMMENTS, nullptr);
  }
  void unload() override {
    if (file_) g_key_file_free(file_);
    file_ = nullptr;
  }

  std::string read(const std::string& section, const std::string& key) override {
    gchar* value = g_key_file_get_value(file_, section.c_str(), key.c_str(), nullptr);
    // A missing group or key gives a null pointer, read here as an empty string; g_free accepts
    // null.
    std::string result = value ? value : "";
    g_free(value);
    return result;
  }
  size_t list_sections() override {
    gsize count = 0;
    // Only the count is kept, so the array of names is freed at once.
    g_strfreev(g_key_file_get_groups(file_, &count));
    return count;
  }
  size_t list_keys(const std::string& section) override {
    gsize count = 0;
    g_strfreev(g_key_file_get_keys(file_, section.c_str(), &count, nullptr));
    return count;
  }
  bool write(const std::string& section, const std::string& key,
             const std::string& value) override {
    g_key_file_set_value(file_, section.c_str(), key.c_str(), value.c_str());
    // Saving writes the whole key file, not just the changed line, and returns false when the save
    // fails.
    return g_key_file_save_to_file(file_, path_.c_str(), nullptr);
  }

  void undo_write(const std::string& section, const std::string& key,
                  const std::string& old_value) override {
    // Memory only: the next write rewrites the whole file anyway.
    g_key_file_set_value(file_, section.c_str(), key.c_str(), old_value.c_str());
  }
  void undo_new_key(const std::string& section, const std::string& key) override {
    g_key_file_remove_key(file_, section.c_str(), key.c_str(), nullptr);
  }

 private:
  std::string path_;
  GKeyFile* file_ = nullptr;
};

}  // namespace

std::unique_ptr<Peer> make_gkeyfile_peer() { return std::make_unique<GKeyFilePeer>(); }

}  // namespace peers
