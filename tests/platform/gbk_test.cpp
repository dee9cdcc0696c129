#include "platform/gbk.h"

#include <gtest/gtest.h>

#include <string>

namespace platform {
namespace {

TEST(GbkConversion, SystemTextsRoundTripThroughUnicode) {
  for (const char* utf8_text :
       {"澄枫·劳逸钟.ini", "┊*┊", "配置模块出现意外，可能导致无法正常保存！", "ascii"}) {
    Text g = gbk(utf8_text);
    EXPECT_EQ(utf8(g), utf8_text);
    EXPECT_EQ(utf16_to_gbk(gbk_to_utf16(g)), g);
    EXPECT_EQ(utf8_to_gbk(utf16_to_utf8(utf8_to_utf16(utf8_text))), g);
  }
  EXPECT_EQ(gbk("澄枫·劳逸钟"), "\xb3\xce\xb7\xe3\xa1\xa4\xc0\xcd\xd2\xdd\xd6\xd3");
  EXPECT_EQ(gbk_to_utf16(gbk("真")), u"真");
}

TEST(GbkConversion, InvalidBytesAreReplacedNotFatal) {
  // A lone lead byte, a lead byte at the end, a zero byte and 0xFF.
  std::string bad(
      "a\x81\x20"
      "b\x00\xff"
      "c\xb3",
      8);
  std::string out = gbk_to_utf8(bad);
  EXPECT_NE(out.find('a'), std::string::npos);
  EXPECT_NE(out.find('c'), std::string::npos);
  EXPECT_NE(out.find("\xEF\xBF\xBD"), std::string::npos);
  EXPECT_EQ(utf8_to_gbk("x\xC3"), "x?");  // a cut UTF-8 sequence
  EXPECT_EQ(utf8_to_gbk("a😀b"), "a?b");   // no GBK form: one mark for the whole character
  EXPECT_EQ(utf16_to_gbk(u"a😀b"), "a?b");
}

}  // namespace
}  // namespace platform
