// A temporary folder per test, the store under test, and the UI hooks reset around each test.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/temp_folder.h"
#include "platform/files.h"
#include "platform/ui_hooks.h"
#include "settings/settings_store.h"

namespace settings::testing {

inline const Text CRLF = "\r\n";

// Destroys and deletes the store, as the program's exit does.
struct StoreDeleter {
  void operator()(SettingsStore* store) const {
    store->destroy();
    delete store;
  }
};
using StorePtr = std::unique_ptr<SettingsStore, StoreDeleter>;

class StoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = test_support::make_temp_folder("store_test");
    ASSERT_FALSE(dir_.empty());
    platform::set_pump_hook(nullptr);
    platform::set_message_box_hook(
        [this](const Text& text, int32_t flags, const std::optional<Text>& title) {
          boxes_.push_back({text, flags, title});
          return 1;
        });
    store_.reset(create_settings_object());
  }
  void TearDown() override {
    store_.reset();
    platform::set_pump_hook(nullptr);
    platform::set_message_box_hook(nullptr);
    test_support::remove_temp_folder(dir_);
  }

  Text path(const std::string& name) const { return dir_ + "/" + name; }
  // The file's bytes as they are on disk now, read without the file layer under test.
  static std::string disk(const Text& p) {
    return test_support::read_disk_file(platform::native_path(p));
  }
  // Writes the file's bytes; a test whose file cannot be written stops there.
  static void put(const Text& p, const std::string& bytes) {
    ASSERT_TRUE(test_support::write_disk_file(platform::native_path(p), bytes))
        << "cannot write " << p;
  }
  static Text text_of(SettingsStore& store) { return store.text_buffer.data; }
  // Opens a settings file holding the given bytes, in the given storage mode.
  Text open_with(const std::string& bytes, int32_t mode = STORAGE_FILE_HELD,
                 const std::string& name = "set.ini") {
    Text p = path(name);
    put(p, bytes);
    EXPECT_TRUE(store_->open(p, mode));
    return p;
  }

  struct Box {
    Text text;
    int32_t flags;
    std::optional<Text> title;  // nullopt: left out
  };
  std::string dir_;
  StorePtr store_;
  std::vector<Box> boxes_;
};

}  // namespace settings::testing
