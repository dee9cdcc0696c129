// inih: a callback parser with no store and no writer of its own (its INIReader keeps one map of
// "section=key" and cannot list). A caller keeps what the callback gives in the structure it
// needs: here each section's keys in file order with a hash map over them, and the sections in
// file order with a hash map over those. Saving writes the whole file from that structure.
#include <ini.h>

#include <cstdio>
#include <unordered_map>
#include <vector>

#include "peer.h"

namespace peers {
namespace {

struct Section {
  std::vector<std::pair<std::string, std::string>> entries;  // in file order
  std::unordered_map<std::string, size_t> index;             // key -> entry
};

class InihPeer : public Peer {
 public:
  const char* name() const override { return "inih"; }

  void load(const std::string& path) override {
    path_ = path;
    sections_.clear();
    order_.clear();
    ini_parse(path.c_str(), &InihPeer::on_value, this);
  }
  void unload() override {
    sections_.clear();
    order_.clear();
  }

  std::string read(const std::string& section, const std::string& key) override {
    auto s = sections_.find(section);
    if (s == sections_.end()) return "";
    auto k = s->second.index.find(key);
    return k == s->second.index.end() ? "" : s->second.entries[k->second].second;
  }
  size_t list_sections() override {
    std::vector<std::string> names(order_.begin(), order_.end());
    return names.size();
  }
  size_t list_keys(const std::string& section) override {
    std::vector<std::string> keys;
    auto s = sections_.find(section);
    if (s != sections_.end())
      for (const auto& entry : s->second.entries) keys.push_back(entry.first);
    return keys.size();
  }
  bool write(const std::string& section, const std::string& key,
             const std::string& value) override {
    set(section, key, value);
    return save();
  }

  void undo_write(const std::string& section, const std::string& key,
                  const std::string& old_value) override {
    set(section, key, old_value);
  }
  void undo_new_key(const std::string& section, const std::string& key) override {
    auto s = sections_.find(section);
    if (s == sections_.end()) return;
    auto k = s->second.index.find(key);
    if (k == s->second.index.end()) return;
    s->second.entries.erase(s->second.entries.begin() + static_cast<ptrdiff_t>(k->second));
    s->second.index.clear();
    for (size_t i = 0; i < s->second.entries.size(); ++i)
      s->second.index[s->second.entries[i].first] = i;
  }

 private:
  static int on_value(void* user, const char* section, const char* key, const char* value) {
    static_cast<InihPeer*>(user)->set(section, key, value);
    return 1;
  }

  void set(const std::string& section, const std::string& key, const std::string& value) {
    auto [s, added] = sections_.try_emplace(section);
    if (added) order_.push_back(section);
    auto [k, new_key] = s->second.index.try_emplace(key, s->second.entries.size());
    if (new_key)
      s->second.entries.emplace_back(key, value);
    else
      s->second.entries[k->second].second = value;
  }

  bool save() const {
    std::string text;
    for (const std::string& name : order_) {
      if (!text.empty()) text += "\r\n";
      text += "[" + name + "]";
      for (const auto& [key, value] : sections_.at(name).entries)
        text += "\r\n" + key + "=" + value;
    }
    FILE* out = std::fopen(path_.c_str(), "wb");
    if (!out) return false;
    bool ok = std::fwrite(text.data(), 1, text.size(), out) == text.size();
    return std::fclose(out) == 0 && ok;
  }

  std::string path_;
  std::unordered_map<std::string, Section> sections_;
  std::vector<std::string> order_;
};

}  // namespace

std::unique_ptr<Peer> make_inih_peer() { return std::make_unique<InihPeer>(); }

}  // namespace peers
