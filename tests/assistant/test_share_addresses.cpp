// The addresses the five strip buttons open.
#include <gtest/gtest.h>

#include <string>

#include "assistant/share_addresses.h"
#include "assistant/share_endpoints.h"
#include "platform/text.h"

namespace assistant {
namespace {

using platform::gbk;

// The encoded values below hold the hosts as written; that is right only for hosts made of
// characters the encoder leaves alone.
Text plain_host(const char* host) {
  // Checks that every character of the host is a digit, letter, '.', '-' or '_', and returns the
  // host unchanged.
  const Text text(host);
  for (const char c : text) {
    const bool plain = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                       c == '.' || c == '-' || c == '_';
    EXPECT_TRUE(plain) << "host " << text << " needs encoding; the expected values assume none";
  }
  return text;
}

// Built when the file loads, so a host that would need encoding is reported as a test failure.
const Text SITE = plain_host(endpoints::PRODUCT_SITE_HOST);
// The picture address appears in the expected queries as written, not encoded.
const Text PICTURE = endpoints::SHARE_PICTURE_ADDRESS;
// The home page address in encoded form: ':' becomes %3A and each '/' becomes %2F.
const Text E_HOME = "http%3A%2F%2F" + SITE + "%2FDutyPause%2F";
// The expected encoded share text; its end holds the encoded site address built from the host.
const Text E_SHARE_TEXT =
    "%E5%8F%91%E7%8E%B0%E4%B8%AA%E4%B8%8D%E9%94%99%E7%9A%84%E8%BD%AF%E4%BB%B6%E5%8F%AB%E3%80%8A"
    "%E6%BE%84%E6%9E%AB%C2%B7%E5%8A%B3%E9%80%B8%E9%92%9F%E3%80%8B%E5%B0%8F%E4%BC%99%E4%BC%B4%E4"
    "%BB%AC%E6%9D%A5%E7%9C%8B%E7%9C%8B%E5%90%A7%EF%BC%81%E5%AE%98%E6%96%B9%E7%BD%91%E7%AB%99%20"
    "http%3A%2F%2F" +
    SITE + "%2F";
const Text E_SUMMARY =
    "%E5%91%98%E5%B7%A5%E6%95%88%E7%8E%87%E7%9B%91%E6%B5%8B%E5%85%AC%E5%8F%B8DeskTime%E9%80%9A"
    "%E8%BF%87%E5%A4%A7%E6%95%B0%E6%8D%AE%E5%88%86%E6%9E%90%E7%A0%94%E7%A9%B6%E5%8F%91%E5%B8%83"
    "%E4%BA%86%E4%B8%80%E4%B8%AA%E8%A7%84%E5%BE%8B%EF%BC%9A%E6%9C%80%E6%9C%89%E6%95%88%E7%8E%87"
    "%E7%9A%84%E5%91%98%E5%B7%A5%E9%80%9A%E5%B8%B8%E8%BF%9E%E7%BB%AD%E5%B7%A5%E4%BD%9C52%E5%88"
    "%86%E9%92%9F%EF%BC%8C%E7%84%B6%E5%90%8E%E7%A6%BB%E5%BC%80%E7%94%B5%E8%84%91%E4%BC%91%E6%81"
    "%AF17%E5%88%86%E9%92%9F%20%E8%AF%A6%E6%83%85..";
const Text E_PRODUCT_NAME = "%E6%BE%84%E6%9E%AB%C2%B7%E5%8A%B3%E9%80%B8%E9%92%9F";
// The exact bytes product_name() must return.
const Text GBK_PRODUCT_NAME = "\xB3\xCE\xB7\xE3\xA1\xA4\xC0\xCD\xD2\xDD\xD6\xD3";

TEST(ShareValues, AreTheFixedTexts) {
  EXPECT_EQ(home_page_address(), "http://" + SITE + "/DutyPause/");
  // share_text() returns text in GBK, so the expected value is converted the same way before the
  // host is appended.
  EXPECT_EQ(
      share_text(),
      gbk("发现个不错的软件叫《澄枫·劳逸钟》小伙伴们来看看吧！官方网站 http://") + SITE + "/");
  EXPECT_EQ(product_name(), GBK_PRODUCT_NAME);
}

TEST(ShareAddresses, EachButtonsAddressWithItsQueryKeysInOrder) {
  // Whole addresses are compared, so the query keys must appear in exactly this order, including
  // the empty ones.
  EXPECT_EQ(qq_share_address(), "https://" + Text(endpoints::QQ_SHARE_HOST) +
                                    "/widget/shareqq/index.html?url=" + E_HOME +
                                    "&desc=&title=" + E_SHARE_TEXT + "&summary=" + E_SUMMARY +
                                    "&pics=" + PICTURE + "&flash=&site=");
  EXPECT_EQ(weibo_share_address(),
            "http://" + Text(endpoints::WEIBO_SHARE_HOST) + "/share/share.php?url=" + E_HOME +
                "&title=" + E_SHARE_TEXT + "&appkey=" + endpoints::WEIBO_APP_KEY +
                "&searchPic=" + PICTURE + "&sudaref=" + endpoints::WEIBO_REFERRER);
  // Qzone's title carries the product's name encoded...
  EXPECT_EQ(qzone_share_address(), "http://" + Text(endpoints::QZONE_SHARE_HOST) +
                                       "/cgi-bin/qzshare/cgi_qzshare_onekey?url=" + E_HOME +
                                       "&title=" + E_PRODUCT_NAME + "&desc=" + E_SHARE_TEXT +
                                       "&summary=" + E_SUMMARY + "&pics=" + PICTURE + "&site=");
  // ...Douban's name stands as written, in its GBK bytes.
  EXPECT_EQ(douban_share_address(), "http://" + Text(endpoints::DOUBAN_SHARE_HOST) +
                                        "/share/service?href=" + E_HOME +
                                        "&name=" + GBK_PRODUCT_NAME + "&text=" + E_SHARE_TEXT);
}

TEST(ShareEndpoints, HaveTheirExpectedForm) {
  EXPECT_EQ(Text(endpoints::SHARE_PICTURE_ADDRESS).rfind("http://", 0), 0u);
  const Text key = endpoints::WEIBO_APP_KEY;
  // The app key must be exactly ten characters, all of them digits.
  EXPECT_EQ(key.size(), 10u);
  EXPECT_EQ(key.find_first_not_of("0123456789"), Text::npos);
}

}  // namespace
}  // namespace assistant
