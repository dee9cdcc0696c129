/*
 * Tests the registry emulation, which keeps values in `registry.txt` inside the folder named by
 * `DUTY_PAUSE_REGISTRY_DIR`. Each root is its own tree, and names ignore ASCII case. A name is
 * split at its last backslash into a key and a value name. Reads return the given default when the
 * value, the root or the folder cannot be found.
 */
#include "platform/registry.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "common/temp_folder.h"

namespace platform {
namespace {

class RegistryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = test_support::make_temp_folder("registry_test");
    ASSERT_FALSE(dir_.empty());
    // Points the registry into this test's temp folder, overwriting any value already set.
    setenv("DUTY_PAUSE_REGISTRY_DIR", (dir_ + "/reg").c_str(), 1);
  }
  void TearDown() override {
    // Clears the variable so no later code writes into the removed folder.
    unsetenv("DUTY_PAUSE_REGISTRY_DIR");
    test_support::remove_temp_folder(dir_);
  }
  std::string dir_;
};

TEST_F(RegistryTest, StringValuesPersistUnderTheirKey) {
  Text name = gbk("澄枫软件\\澄枫·劳逸钟\\基本设置\\工作时间");
  EXPECT_EQ(registry_text_value(REGISTRY_CLASSES_ROOT, name, "def"), "def");
  EXPECT_TRUE(set_registry_text(REGISTRY_CLASSES_ROOT, name, "52"));
  EXPECT_TRUE(std::filesystem::exists(dir_ + "/reg/registry.txt"));
  EXPECT_EQ(registry_text_value(REGISTRY_CLASSES_ROOT, name, "def"), "52");
  // Another root is another tree; names ignore ASCII case as the registry's do.
  EXPECT_EQ(registry_text_value(REGISTRY_CURRENT_USER, name, "def"), "def");
  EXPECT_EQ(registry_text_value(REGISTRY_CLASSES_ROOT, "A\\b", "d"), "d");
  EXPECT_TRUE(set_registry_text(REGISTRY_CLASSES_ROOT, "Soft\\Key\\Name", "v1"));
  EXPECT_EQ(registry_text_value(REGISTRY_CLASSES_ROOT, "soft\\KEY\\name"), "v1");
  // Any bytes survive the file, line breaks and separators included; an empty value is a value.
  const Text odd = "a\r\nb\tc\\d\\\\e\\";
  EXPECT_TRUE(set_registry_text(REGISTRY_CLASSES_ROOT, "K\\odd", odd));
  EXPECT_TRUE(set_registry_text(REGISTRY_CLASSES_ROOT, "K\\empty", ""));
  EXPECT_EQ(registry_text_value(REGISTRY_CLASSES_ROOT, "K\\odd"), odd);
  // A stored empty string is returned instead of the default.
  EXPECT_EQ(registry_text_value(REGISTRY_CLASSES_ROOT, "K\\empty", "d"), "");
  EXPECT_EQ(registry_text_value(REGISTRY_CLASSES_ROOT, name), "52");
  EXPECT_TRUE(delete_registry_value(REGISTRY_CLASSES_ROOT, "K\\odd"));
  EXPECT_EQ(registry_text_value(REGISTRY_CLASSES_ROOT, "K\\odd", "gone"), "gone");
}

TEST_F(RegistryTest, SplitsAtTheLastBackslash) {
  EXPECT_TRUE(set_registry_text(REGISTRY_CLASSES_ROOT, "A\\B\\c", "1"));
  EXPECT_EQ(registry_text_value(REGISTRY_CLASSES_ROOT, "A\\B\\c"), "1");
  // The trailing backslash makes the key "A\B\C" with an empty value name, which was never set.
  EXPECT_EQ(registry_text_value(REGISTRY_CLASSES_ROOT, "A\\B\\C\\", "none"), "none");
  EXPECT_TRUE(set_registry_text(REGISTRY_CLASSES_ROOT, "top", "2"));  // a value of the root
  EXPECT_EQ(registry_text_value(REGISTRY_CLASSES_ROOT, "top"), "2");
}

TEST_F(RegistryTest, UnknownRootsAndUnwritableFoldersFail) {
  EXPECT_FALSE(set_registry_text(0, "A\\b", "1"));
  EXPECT_EQ(registry_text_value(9, "A\\b", "d"), "d");
  // This folder cannot be created, so the write fails and the read falls back to its default.
  setenv("DUTY_PAUSE_REGISTRY_DIR", "/proc/self/no_such_place", 1);
  EXPECT_FALSE(set_registry_text(REGISTRY_CLASSES_ROOT, "A\\b", "1"));
  EXPECT_EQ(registry_text_value(REGISTRY_CLASSES_ROOT, "A\\b", "d"), "d");
}

}  // namespace
}  // namespace platform
