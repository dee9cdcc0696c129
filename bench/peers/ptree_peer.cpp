// Boost property_tree with its INI reader and writer: the whole file parsed into a tree on load,
// the whole tree written out on every save.
#include <boost/property_tree/ini_parser.hpp>
#include <boost/property_tree/ptree.hpp>

#include "peer.h"

namespace peers {
namespace {

namespace pt = boost::property_tree;

// Keeps the parsed tree from load until unload; every write puts the value into it, then writes
// the whole tree to the path remembered at load.
class PtreePeer : public Peer {
 public:
  const char* name() const override { return "ptree"; }

  void load(const std::string& path) override {
    path_ = path;
    tree_ = std::make_unique<pt::ptree>();
    // read_ini throws on an unreadable or malformed file, and the exception leaves load.
    pt::ini_parser::read_ini(path, *tree_);
  }
  void unload() override { tree_.reset(); }

  std::string read(const std::string& section, const std::string& key) override {
    // A dot separates the path, so key "a" in section "s" is "s.a"; a missing path returns the
    // default "".
    return tree_->get<std::string>(section + "." + key, "");
  }
  size_t list_sections() override {
    std::vector<std::string> names;
    for (const auto& child : *tree_) names.push_back(child.first);
    return names.size();
  }
  size_t list_keys(const std::string& section) override {
    std::vector<std::string> keys;
    // get_child throws when the section is absent.
    for (const auto& child : tree_->get_child(section)) keys.push_back(child.first);
    return keys.size();
  }
  bool write(const std::string& section, const std::string& key,
             const std::string& value) override {
    // put creates the section and the key when they are missing.
    tree_->put(section + "." + key, value);
    try {
      // Only ini_parser_error becomes false; other exceptions leave write.
      pt::ini_parser::write_ini(path_, *tree_);
    } catch (const pt::ini_parser_error&) {
      return false;
    }
    return true;
  }

  void undo_write(const std::string& section, const std::string& key,
                  const std::string& old_value) override {
    tree_->put(section + "." + key, old_value);
  }
  void undo_new_key(const std::string& section, const std::string& key) override {
    // Memory only; erase removes every child with that name.
    tree_->get_child(section).erase(key);
  }

 private:
  std::string path_;
  std::unique_ptr<pt::ptree> tree_;
};

}  // namespace

std::unique_ptr<Peer> make_ptree_peer() { return std::make_unique<PtreePeer>(); }

}  // namespace peers
