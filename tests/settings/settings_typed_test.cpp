// Typed values, byte values in the "inibin" folder and the registry storage mode.
#include <cmath>

#include "platform/registry.h"
#include "store_fixture.h"

namespace settings::testing {
namespace {

using platform::DateTime;
using platform::gbk;

class TypedValues : public StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    setenv("DUTY_PAUSE_REGISTRY_DIR", (dir_ + "/registry").c_str(), 1);
    file_ = open_with("");
    store_->select_section(gbk("基本设置"));
  }
  void TearDown() override {
    unsetenv("DUTY_PAUSE_REGISTRY_DIR");
    StoreTest::TearDown();
  }
  Text line(const char* utf8_key, const Text& value) {
    return gbk("[基本设置]") + CRLF + gbk(utf8_key) + "=" + value;
  }
  Text file_;
};

TEST_F(TypedValues, NumbersAreWrittenWithThirteenDigits) {
  struct Case {
    double value;
    const char* text;
  } cases[] = {
      {52, "52"}, {0.5, "0.5"}, {1.0 / 3, "0.3333333333333"}, {-17.25, "-17.25"}, {1e21, "1e+21"}};
  for (const Case& c : cases) {
    EXPECT_TRUE(store_->write_number(gbk("工作时间"), c.value));
    EXPECT_EQ(disk(file_), line("工作时间", c.text));
    EXPECT_EQ(store_->read_number(gbk("工作时间")), platform::text_as_double(c.text));
  }
  // A missing key gives the default after it has passed through its 13-digit text.
  EXPECT_EQ(store_->read_number("missing", 1.0 / 3), 0.3333333333333);
  EXPECT_NE(store_->read_number("missing", 1.0 / 3), 1.0 / 3);
  EXPECT_EQ(store_->read_number("missing"), 0);
}

TEST_F(TypedValues, TruthValuesAreZhenAndJia) {
  EXPECT_TRUE(store_->write_bool("on", true));
  EXPECT_TRUE(store_->write_bool("off", false));
  EXPECT_EQ(disk(file_), line("on", gbk("真")) + CRLF + "off=" + gbk("假"));
  EXPECT_TRUE(store_->read_bool("on"));
  EXPECT_FALSE(store_->read_bool("off", true));
  EXPECT_FALSE(store_->read_bool_default_true("off", true));
  EXPECT_TRUE(store_->read_bool("missing", true));
  EXPECT_FALSE(store_->read_bool_default_true("missing"));  // the default left out is false
  EXPECT_TRUE(store_->read_bool_default_true("missing", true));
  // A stored 1 is not "真" but neither is it "假".
  store_->write_value(gbk("基本设置"), "one", "1");
  EXPECT_FALSE(store_->read_bool("one"));
  EXPECT_TRUE(store_->read_bool_default_true("one"));
}

TEST_F(TypedValues, AStoredEmptyValueReadsEmptyNotAsTheDefault) {
  EXPECT_TRUE(store_->write_text("e", ""));
  EXPECT_EQ(store_->read_text("e", "default"), "");
  EXPECT_EQ(store_->read_number("e", 7), 0);
  EXPECT_FALSE(store_->read_bool("e", true));
  EXPECT_TRUE(store_->read_bool_default_true("e", false));
  EXPECT_EQ(store_->read_time("e", DateTime{44154}).days, platform::OLE_DATE_MIN);
}

TEST_F(TypedValues, TextsKeepTheirLineBreaksThroughTheMark) {
  const Text mark = gbk("┊*┊");
  EXPECT_TRUE(store_->write_text("t", "a\r\nb\rc\nd\r\n"));
  EXPECT_EQ(disk(file_), line("t", "a" + mark + "b\rc\nd" + mark));
  EXPECT_EQ(store_->read_text("t"), "a\r\nb\rc\nd\r\n");
  // A stored mark, and a mark in the default, come back as CR LF.
  store_->write_value(gbk("基本设置"), "m", "x" + mark + "y");
  EXPECT_EQ(store_->read_text("m"), "x\r\ny");
  EXPECT_EQ(store_->read_text("missing", "p" + mark + "q"), "p\r\nq");
  EXPECT_EQ(store_->read_text("missing", "p\r\nq"), "p\r\nq");
}

TEST_F(TypedValues, DateTimesAreWrittenInTheirChineseForm) {
  auto at = [](int h, int m, int s) {
    return platform::date_time_from_parts({2020, 11, 19, h, m, s});
  };
  struct Case {
    DateTime value;
    const char* text;
  } cases[] = {{at(0, 0, 0), "2020年11月19日"},
               {at(8, 0, 0), "2020年11月19日8时"},
               {at(8, 30, 0), "2020年11月19日8时30分"},
               {at(8, 0, 5), "2020年11月19日8时0分5秒"}};
  for (const Case& c : cases) {
    EXPECT_TRUE(store_->write_time("d", c.value));
    EXPECT_EQ(disk(file_), line("d", gbk(c.text)));
    EXPECT_DOUBLE_EQ(store_->read_time("d").days, c.value.days);
  }
  // The time is written to whole seconds.
  EXPECT_TRUE(store_->write_time("d", DateTime{at(8, 0, 5).days + 0.2 / 86400}));
  EXPECT_EQ(disk(file_), line("d", gbk("2020年11月19日8时0分5秒")));
  EXPECT_EQ(store_->read_time("missing").days, 0);
  EXPECT_DOUBLE_EQ(store_->read_time("missing", at(8, 30, 0)).days, at(8, 30, 0).days);
  store_->write_value(gbk("基本设置"), "bad", "not a date");
  EXPECT_EQ(store_->read_time("bad", at(8, 0, 0)).days, platform::OLE_DATE_MIN);
}

TEST_F(TypedValues, ATypedWriteWhileTheQueueRunsIsFalseButCarriedOut) {
  int pumps = 0;
  bool inner = true;
  platform::set_pump_hook([&] {
    if (++pumps == 1) inner = store_->write_number("n", 2);
  });
  EXPECT_TRUE(store_->write_number("n", 1));
  platform::set_pump_hook(nullptr);
  EXPECT_FALSE(inner);
  EXPECT_EQ(store_->read_number("n"), 2);
  EXPECT_EQ(disk(file_), line("n", "2"));
}

TEST_F(TypedValues, ByteValuesLiveInInibinBesideTheSettingsFile) {
  const Bytes bytes("\0\x01\xff\r\n", 5);
  EXPECT_TRUE(store_->write_bytes_value("k", bytes));
  Text file = dir_ + "/inibin/" + gbk("基本设置") + "-k.ibn";
  EXPECT_EQ(disk(file), bytes);
  EXPECT_EQ(store_->read_bytes_value("k", "d"), bytes);
  EXPECT_EQ(store_->read_bytes_value("missing", "d"), "d");
  // Empty bytes leave an empty file, which reads as the default.
  EXPECT_TRUE(store_->write_bytes_value("empty", ""));
  EXPECT_TRUE(std::filesystem::exists(dir_ + "/inibin/基本设置-empty.ibn"));
  EXPECT_EQ(store_->read_bytes_value("empty", "d"), "d");
  // Section a-b with key c and section a with key b-c share one file.
  store_->select_section("a-b");
  EXPECT_TRUE(store_->write_bytes_value("c", "shared"));
  store_->select_section("a");
  EXPECT_EQ(store_->read_bytes_value("b-c"), "shared");
  EXPECT_EQ(text_of(*store_), "");  // byte values never touch the settings text
}

TEST_F(TypedValues, ByteValueNamesThatWouldLeaveTheFolderAreRefused) {
  std::filesystem::create_directories(dir_ + "/inibin/x-k.ibn.d");
  struct Case {
    const char *section, *key;
  } cases[] = {{"../..", "k"},   {"a", "../../escape"}, {"a", "..\\..\\escape"},
               {"sub/dir", "k"}, {"a", "k/"},           {"..", "..\\k"}};
  for (const Case& c : cases) {
    store_->select_section(c.section);
    EXPECT_FALSE(store_->write_bytes_value(c.key, "x")) << c.section << " " << c.key;
    EXPECT_EQ(store_->read_bytes_value(c.key, "d"), "d");
  }
  EXPECT_FALSE(std::filesystem::exists(dir_ + "/escape-k.ibn"));
  EXPECT_FALSE(std::filesystem::exists("/escape.ibn"));
  // A ".." inside a name without separators stays a plain file name in the folder.
  store_->select_section("..");
  EXPECT_TRUE(store_->write_bytes_value("..", "fine"));
  EXPECT_TRUE(std::filesystem::exists(dir_ + "/inibin/..-...ibn"));
  EXPECT_EQ(store_->read_bytes_value(".."), "fine");
}

TEST_F(TypedValues, RegistryModeKeepsTypedValuesOutOfTheText) {
  ASSERT_TRUE(store_->open(file_, STORAGE_REGISTRY));
  store_->select_section(gbk("基本设置"));
  const Text base = gbk("澄枫软件\\set\\基本设置\\");
  EXPECT_EQ(store_->registry_path, base);
  EXPECT_TRUE(store_->write_number(gbk("工作时间"), 45));
  EXPECT_TRUE(store_->write_text("t", "a\r\nb"));
  EXPECT_TRUE(store_->write_bool("b", true));
  EXPECT_EQ(platform::registry_text_value(1, base + gbk("工作时间")), "45");
  EXPECT_EQ(platform::registry_text_value(1, base + "t"), "a" + gbk("┊*┊") + "b");
  EXPECT_EQ(store_->read_number(gbk("工作时间"), 52), 45);
  EXPECT_EQ(store_->read_text("t"), "a\r\nb");
  EXPECT_TRUE(store_->read_bool("b"));
  EXPECT_EQ(store_->read_number("missing", 52), 52);
  EXPECT_EQ(text_of(*store_), "");
  EXPECT_EQ(disk(file_), "");
  // A key holding "\" goes one level deeper.
  EXPECT_TRUE(store_->write_text("x\\y", "deep"));
  EXPECT_EQ(platform::registry_text_value(1, base + "x\\y"), "deep");
  EXPECT_EQ(store_->read_text("x\\y"), "deep");
  // Byte values still go to files beside file_name.
  EXPECT_TRUE(store_->write_bytes_value("k", "bytes"));
  EXPECT_EQ(disk(dir_ + "/inibin/" + gbk("基本设置") + "-k.ibn"), "bytes");
  // registry_path stays with the earlier file until the section is selected again; byte values
  // follow the new file at once.
  std::filesystem::create_directories(dir_ + "/other");
  ASSERT_TRUE(store_->open(dir_ + "/other/next.ini", STORAGE_REGISTRY));
  EXPECT_TRUE(store_->write_text("later", "1"));
  EXPECT_EQ(platform::registry_text_value(1, base + "later"), "1");
  EXPECT_TRUE(store_->write_bytes_value("k", "moved"));
  EXPECT_EQ(disk(dir_ + "/other/inibin/" + gbk("基本设置") + "-k.ibn"), "moved");
}

}  // namespace
}  // namespace settings::testing
