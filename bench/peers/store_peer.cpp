// The project's settings store in the mode the program uses: the file held open, every edit
// written through at once. Only the store's public operations are called.
#include <vector>

#include "peer.h"
#include "settings/settings_store.h"

namespace peers {
namespace {

// A Peer over the project's store; each method forwards to one store call, so load must set store_
// before any method other than unload runs.
class StorePeer : public Peer {
 public:
  // Calling unload here frees the store of a peer destroyed while still loaded.
  ~StorePeer() override { unload(); }
  const char* name() const override { return "project"; }

  void load(const std::string& path) override {
    store_ = settings::create_settings_object();
    store_->open(path, settings::STORAGE_FILE_HELD);
  }
  void unload() override {
    // Returns at once when nothing is loaded; resetting to null after destroy and delete makes a
    // second unload, as from the destructor, do nothing.
    if (!store_) return;
    store_->destroy();
    delete store_;
    store_ = nullptr;
  }

  std::string read(const std::string& section, const std::string& key) override {
    return store_->read_value(section, key);
  }
  size_t list_sections() override {
    std::vector<settings::Text> names;
    return static_cast<size_t>(store_->list_sections(names));
  }
  size_t list_keys(const std::string& section) override {
    std::vector<settings::Text> keys;
    return static_cast<size_t>(store_->list_keys(keys, "", "", section));
  }
  bool write(const std::string& section, const std::string& key,
             const std::string& value) override {
    // Only RESULT_OK counts as success; any other result reports the write as failed.
    return store_->write_value(section, key, value) == settings::RESULT_OK;
  }

  void undo_write(const std::string& section, const std::string& key,
                  const std::string& old_value) override {
    // Restores the earlier value by writing it through the store again; the result is ignored.
    store_->write_value(section, key, old_value);
  }
  void undo_new_key(const std::string& section, const std::string& key) override {
    store_->delete_key_or_section(section, key);
  }

 private:
  settings::SettingsStore* store_ = nullptr;
};

}  // namespace

std::unique_ptr<Peer> make_store_peer() { return std::make_unique<StorePeer>(); }

}  // namespace peers
