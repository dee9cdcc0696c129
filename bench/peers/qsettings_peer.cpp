// QSettings on an INI file. Construction reads the file and splits it into sections; the keys of a
// section are parsed when it is first used, and a listing of all groups parses every section.
#include <QSettings>
#include <QString>
#include <QStringList>

#include "peer.h"

namespace peers {
namespace {

QString path_of(const std::string& section, const std::string& key) {
  return QString::fromStdString(section + "/" + key);
}

class QSettingsPeer : public Peer {
 public:
  const char* name() const override { return "QSettings"; }

  void load(const std::string& path) override {
    settings_ = std::make_unique<QSettings>(QString::fromStdString(path), QSettings::IniFormat);
  }
  void unload() override { settings_.reset(); }

  std::string read(const std::string& section, const std::string& key) override {
    return settings_->value(path_of(section, key)).toString().toStdString();
  }
  size_t list_sections() override { return static_cast<size_t>(settings_->childGroups().size()); }
  size_t list_keys(const std::string& section) override {
    settings_->beginGroup(QString::fromStdString(section));
    size_t count = static_cast<size_t>(settings_->childKeys().size());
    settings_->endGroup();
    return count;
  }
  bool write(const std::string& section, const std::string& key,
             const std::string& value) override {
    settings_->setValue(path_of(section, key), QString::fromStdString(value));
    settings_->sync();
    return settings_->status() == QSettings::NoError;
  }

  void prepare_edits() override { settings_->allKeys(); }
  void undo_write(const std::string& section, const std::string& key,
                  const std::string& old_value) override {
    settings_->setValue(path_of(section, key), QString::fromStdString(old_value));
  }
  void undo_new_key(const std::string& section, const std::string& key) override {
    settings_->remove(path_of(section, key));
  }

 private:
  std::unique_ptr<QSettings> settings_;
};

}  // namespace

std::unique_ptr<Peer> make_qsettings_peer() { return std::make_unique<QSettingsPeer>(); }

}  // namespace peers
