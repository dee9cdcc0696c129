/*
 * Builds the web addresses behind the share strip's five buttons and opens them through the
 * runtime's shell opener at click time. Each share address joins a host from share_endpoints with
 * a fixed path and a query whose text values go through url_encode, while the picture address, app
 * key and referrer are inserted as they stand. The home page's address appears encoded as the
 * shared link in all four share addresses.
 */
#include "assistant/share_addresses.h"

#include "assistant/main_window_design.h"
#include "assistant/services.h"
#include "assistant/share_endpoints.h"
#include "assistant/url_encoding.h"

namespace assistant {
namespace {

using platform::gbk;

// E(x) of every share address: the UTF-8 form, percent-encoded.
Text encoded(const Text& text) { return url_encode(text, true); }

// The endpoint name is wrapped unchanged, so hosts are never encoded.
Text host(const char* name) { return Text(name); }

}  // namespace

Text home_page_address() { return "http://" + host(endpoints::PRODUCT_SITE_HOST) + "/DutyPause/"; }

Text share_text() {
  return gbk("发现个不错的软件叫《澄枫·劳逸钟》小伙伴们来看看吧！官方网站 ") + "http://" +
         host(endpoints::PRODUCT_SITE_HOST) + "/";
}

Text share_summary() {
  return gbk(
      "员工效率监测公司DeskTime通过大数据分析研究发布了一个规律：最有效率的员工通常连续工作52分"
      "钟，然后离开电脑休息17分钟 详情..");
}

Text product_name() { return gbk("澄枫·劳逸钟"); }

// The desc, flash and site parameters are sent present but empty.
Text qq_share_address() {
  return "https://" + host(endpoints::QQ_SHARE_HOST) +
         "/widget/shareqq/index.html?url=" + encoded(home_page_address()) +
         "&desc=&title=" + encoded(share_text()) + "&summary=" + encoded(share_summary()) +
         "&pics=" + endpoints::SHARE_PICTURE_ADDRESS + "&flash=&site=";
}

// The app key and referrer come from share_endpoints and are inserted without encoding.
Text weibo_share_address() {
  return "http://" + host(endpoints::WEIBO_SHARE_HOST) +
         "/share/share.php?url=" + encoded(home_page_address()) +
         "&title=" + encoded(share_text()) + "&appkey=" + endpoints::WEIBO_APP_KEY +
         "&searchPic=" + endpoints::SHARE_PICTURE_ADDRESS + "&sudaref=" + endpoints::WEIBO_REFERRER;
}

// Only this address sends product_name as the title and the share text as the description.
Text qzone_share_address() {
  return "http://" + host(endpoints::QZONE_SHARE_HOST) +
         "/cgi-bin/qzshare/cgi_qzshare_onekey?url=" + encoded(home_page_address()) +
         "&title=" + encoded(product_name()) + "&desc=" + encoded(share_text()) +
         "&summary=" + encoded(share_summary()) + "&pics=" + endpoints::SHARE_PICTURE_ADDRESS +
         "&site=";
}

Text douban_share_address() {
  // The product's name stands in this address as written (its GBK bytes), not encoded.
  return "http://" + host(endpoints::DOUBAN_SHARE_HOST) +
         "/share/service?href=" + encoded(home_page_address()) + "&name=" + product_name() +
         "&text=" + encoded(share_text());
}

void open_home_page() { open_in_shell(home_page_address()); }
void share_to_qq() { open_in_shell(qq_share_address()); }
void share_to_weibo() { open_in_shell(weibo_share_address()); }
void share_to_qzone() { open_in_shell(qzone_share_address()); }
void share_to_douban() { open_in_shell(douban_share_address()); }

void open_in_shell(const Text& target, const Text& parameters) {
  platform::runtime().open_in_shell(target, parameters);
}

std::vector<platform::EventBinding> share_address_bindings() {
  using platform::Event;
  // Adapts a handler that takes no argument into an event handler that ignores its int argument;
  // the function pointer is captured by value.
  auto on_click = [](platform::ComponentAddress button, void (*handler)()) {
    return event_binding(button, Event::clicked, [handler](int32_t) { handler(); });
  };
  return {
      on_click(home_page_button, open_home_page),     on_click(qq_share_button, share_to_qq),
      on_click(weibo_share_button, share_to_weibo),   on_click(qzone_share_button, share_to_qzone),
      on_click(douban_share_button, share_to_douban),
  };
}

}  // namespace assistant
