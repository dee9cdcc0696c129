// Shared by the tests of the store's edits and listings: a temporary folder, a store on a settings
// file in it, the UI hooks reset around each test, and texts written as their lines.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/temp_folder.h"
#include "platform/files.h"
#include "platform/text.h"
#include "platform/ui_hooks.h"
#include "settings/settings_store.h"

namespace settings::edits_testing {

inline const Text CRLF = "\r\n";

// The lines joined by CR LF, none after the last.
inline Text lines(std::initializer_list<Text> parts) {
  Text out;
  bool first = true;
  for (const Text& part : parts) {
    if (!first) out += CRLF;
    out += part;
    first = false;
  }
  return out;
}

// Makes readable failure output of texts holding CR LF and other control bytes.
inline std::string shown(const Text& text) {
  std::string out;
  for (unsigned char c : text) {
    if (c == '\r') {
      out += "\\r";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c < 0x20) {
      out += "\\x" + std::string(1, "0123456789ABCDEF"[c >> 4]) + "0123456789ABCDEF"[c & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

struct StoreDeleter {
  void operator()(SettingsStore* store) const {
    store->destroy();
    delete store;
  }
};
using StorePtr = std::unique_ptr<SettingsStore, StoreDeleter>;

class EditsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = test_support::make_temp_folder("store_edits");
    ASSERT_FALSE(dir_.empty());
    platform::set_pump_hook(nullptr);
    platform::set_message_box_hook([](const Text&, int32_t, const Text&) { return 1; });
    store_.reset(create_settings_object());
  }
  void TearDown() override {
    store_.reset();
    platform::set_pump_hook(nullptr);
    platform::set_message_box_hook(nullptr);
    test_support::remove_temp_folder(dir_);
  }

  Text path(const std::string& name) const { return dir_ + "/" + name; }
  // The file's bytes as they are on disk now.
  static std::string disk(const Text& p) { return platform::read_whole_file(p); }
  static void put(const Text& p, const std::string& bytes) {
    ASSERT_TRUE(platform::write_whole_file(p, bytes));
  }
  Text text() const { return store_->text_buffer.data; }

  // Opens a settings file holding the given bytes, in the given storage mode.
  Text open_with(const std::string& bytes, int32_t mode = STORAGE_FILE_HELD,
                 const std::string& name = "set.ini") {
    Text p = path(name);
    put(p, bytes);
    EXPECT_TRUE(store_->open(p, mode));
    return p;
  }

  std::string dir_;
  StorePtr store_;
};

// Runs `handler` inside the pump calls of the store operation `during`, on the given pump calls
// (counted from 1), and nowhere else; gives the number of pump calls made during it.
inline int run_with_handler(const std::function<void()>& during,
                            const std::function<void(int call)>& handler) {
  int calls = 0;
  bool inside = false;
  platform::set_pump_hook([&] {
    if (inside) return;  // a store call made by the handler pumps too: not counted
    ++calls;
    inside = true;
    handler(calls);
    inside = false;
  });
  during();
  platform::set_pump_hook(nullptr);
  return calls;
}

}  // namespace settings::edits_testing
