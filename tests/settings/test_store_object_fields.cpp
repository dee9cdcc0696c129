// Which of the store's fields its operations go by: save and reload the name last loaded, a copy
// every field, destroy the queue too; where the registry mode's values and byte values go, and what
// a typed write reports when the registry cannot take it.
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "store_fixture.h"

namespace settings::testing {
namespace {

using platform::DateTime;
using platform::gbk;

TEST_F(StoreTest, SaveAndReloadGoByTheNameLastLoadedNotTheNameOpened) {
  const Text opened = path("opened.ini"), loaded = path("loaded.ini");
  put(opened, "[A]\r\nk=opened");
  put(loaded, "[A]\r\nk=loaded");
  ASSERT_TRUE(store_->open(opened, STORAGE_FILE_LOADED));
  ASSERT_TRUE(store_->load_file(loaded, true));
  ASSERT_EQ(store_->file_name, opened);

  EXPECT_EQ(store_->write_value("A", "k", "saved"), RESULT_OK);
  EXPECT_TRUE(store_->save());
  EXPECT_EQ(disk(loaded), "[A]\r\nk=saved");
  EXPECT_EQ(disk(opened), "[A]\r\nk=opened");

  put(loaded, "[A]\r\nk=changed outside");
  store_->reload();
  EXPECT_EQ(text_of(*store_), "[A]\r\nk=changed outside");
}

TEST_F(StoreTest, ACopyCarriesTheWaitFlag) {
  open_with("[A]\r\nk=1", STORAGE_FILE_LOADED);
  store_->set_wait_flag();
  StorePtr copy(store_->copy());
  EXPECT_EQ(copy->wait_flag, 1);
}

TEST_F(StoreTest, DestroyEmptiesTheQueue) {
  open_with("[A]\r\nk=1");
  store_->pending_operations.push_back({OP_WRITE, {"A", "k", "2"}});
  store_->pending_operations.push_back({OP_DELETE, {"A", ""}});
  store_->destroy();
  EXPECT_TRUE(store_->pending_operations.empty());
  EXPECT_EQ(store_->run_pending_operations(), RESULT_FAILED);
}

// --- Registry mode -------------------------------------------------------------------------------

class RegistryMode : public StoreTest {
 protected:
  void TearDown() override {
    unsetenv("DUTY_PAUSE_REGISTRY_DIR");
    StoreTest::TearDown();
  }
  void use_registry_folder(const std::string& folder) {
    setenv("DUTY_PAUSE_REGISTRY_DIR", folder.c_str(), 1);
  }
};

TEST_F(RegistryMode, ATypedWriteIsFalseWhenTheRegistryCannotTakeIt) {
  // The registry's folder would have to be made inside a plain file: no value can be written.
  put(path("blocker"), "a file, not a folder");
  use_registry_folder(path("blocker") + "/registry");
  ASSERT_TRUE(store_->open(path("set.ini"), STORAGE_REGISTRY));
  store_->select_section(gbk("基本设置"));
  struct Case {
    const char* what;
    std::function<bool(SettingsStore&)> write;
  } cases[] = {
      {"text", [](SettingsStore& s) { return s.write_text("t", "v"); }},
      {"number", [](SettingsStore& s) { return s.write_number("n", 52); }},
      {"truth value", [](SettingsStore& s) { return s.write_bool("b", true); }},
      {"date-time", [](SettingsStore& s) { return s.write_time("d", DateTime{44154.5}); }},
  };
  for (const Case& c : cases) EXPECT_FALSE(c.write(*store_)) << c.what;
  EXPECT_EQ(text_of(*store_), "");
  EXPECT_TRUE(store_->pending_operations.empty());
  // With a folder it can use, the same writes are reported done.
  use_registry_folder(path("registry"));
  for (const Case& c : cases) EXPECT_TRUE(c.write(*store_)) << c.what;
}

// A settings name without a folder has an empty folder part, so its byte values go to "/inibin",
// at the root of the file system, and never into the working folder.
TEST_F(RegistryMode, ByteValuesOfANameWithoutAFolderGoToTheRootsInibin) {
  use_registry_folder(path("registry"));
  const std::filesystem::path working = std::filesystem::current_path();
  std::filesystem::current_path(platform::native_path(dir_));
  const bool root_existed = std::filesystem::exists("/inibin");
  const Text section = "store_test_" + std::to_string(getpid());
  const std::string root_file = "/inibin/" + section + "-k.ibn";

  ASSERT_TRUE(store_->open("set.ini", STORAGE_REGISTRY));
  store_->select_section(section);
  const bool written = store_->write_bytes_value("k", "bytes");
  const Bytes read = store_->read_bytes_value("k", "default");
  const bool in_working_folder = std::filesystem::exists(platform::native_path(dir_ + "/inibin"));
  const bool at_root = std::filesystem::exists(root_file);
  std::filesystem::remove(root_file);
  if (!root_existed) {
    std::error_code ignored;
    std::filesystem::remove("/inibin", ignored);  // only when empty: nothing else is touched
  }
  std::filesystem::current_path(working);

  EXPECT_FALSE(in_working_folder);
  if (access("/", W_OK) == 0) {
    EXPECT_TRUE(written);
    EXPECT_TRUE(at_root);
    EXPECT_EQ(read, "bytes");
  } else {
    // Where the root cannot be written, the write fails and the default comes back.
    EXPECT_FALSE(written);
    EXPECT_EQ(read, "default");
  }
}

}  // namespace
}  // namespace settings::testing
