// SimpleIni (CSimpleIniCaseA: case-sensitive names, as the store's): the whole file parsed into
// maps on load, the whole file written out on every save.
// Plain bytes: the files are ASCII. The char instances come from Debian's libsimpleini.
#define SI_NO_CONVERSION
#include <SimpleIni.h>

#include <vector>

#include "peer.h"

namespace peers {
namespace {

class SimpleIniPeer : public Peer {
 public:
  const char* name() const override { return "SimpleIni"; }

  void load(const std::string& path) override {
    path_ = path;
    ini_ = std::make_unique<CSimpleIniCaseA>();
    ini_->SetSpaces(false);  // writes key=value, as the file holds it
    ini_->LoadFile(path.c_str());
  }
  void unload() override { ini_.reset(); }

  std::string read(const std::string& section, const std::string& key) override {
    const char* value = ini_->GetValue(section.c_str(), key.c_str(), "");
    return value ? value : "";
  }
  size_t list_sections() override {
    CSimpleIniCaseA::TNamesDepend sections;
    ini_->GetAllSections(sections);
    std::vector<std::string> names;
    for (const auto& entry : sections) names.emplace_back(entry.pItem);
    return names.size();
  }
  size_t list_keys(const std::string& section) override {
    CSimpleIniCaseA::TNamesDepend keys;
    ini_->GetAllKeys(section.c_str(), keys);
    std::vector<std::string> names;
    for (const auto& entry : keys) names.emplace_back(entry.pItem);
    return names.size();
  }
  bool write(const std::string& section, const std::string& key,
             const std::string& value) override {
    if (ini_->SetValue(section.c_str(), key.c_str(), value.c_str()) < 0) return false;
    return ini_->SaveFile(path_.c_str()) == SI_OK;
  }

  void undo_write(const std::string& section, const std::string& key,
                  const std::string& old_value) override {
    ini_->SetValue(section.c_str(), key.c_str(), old_value.c_str());
  }
  void undo_new_key(const std::string& section, const std::string& key) override {
    ini_->Delete(section.c_str(), key.c_str());
  }

 private:
  std::string path_;
  std::unique_ptr<CSimpleIniCaseA> ini_;
};

}  // namespace

std::unique_ptr<Peer> make_simpleini_peer() { return std::make_unique<SimpleIniPeer>(); }

}  // namespace peers
