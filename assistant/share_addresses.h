// The share strip's buttons open the product's home page or a social service's share page in the
// user's browser. The query values carry the home page's address and fixed share texts,
// percent-encoded from UTF-8; the endpoint settings come from the build (share_endpoints.h).
#pragma once

#include <vector>

#include "platform/runtime.h"
#include "platform/text.h"

namespace assistant {

using platform::Text;

// The share values (GBK).
Text home_page_address();  // http://PRODUCT_SITE_HOST/DutyPause/
Text share_text();         // the invitation, ending in the product site's address
Text share_summary();
Text product_name();  // "澄枫·劳逸钟"

// The share pages' addresses, exactly as they are handed to the shell.
Text qq_share_address();
Text weibo_share_address();
Text qzone_share_address();
Text douban_share_address();

// Click handlers of the five strip buttons: each builds its address and opens it.
void open_home_page();
void share_to_qq();
void share_to_weibo();
void share_to_qzone();
void share_to_douban();

// Hands a target (a web address) to the desktop's opener; nothing is reported.
void open_in_shell(const Text& target, const Text& parameters = Text());

// The five click handlers, for the window's load.
std::vector<platform::EventBinding> share_address_bindings();

}  // namespace assistant
