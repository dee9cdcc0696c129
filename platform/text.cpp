/*
 * Short-named wrappers over the GBK and UTF-8 conversions.
 */
#include "platform/text.h"

#include "platform/gbk.h"

namespace platform {

Text gbk(std::string_view utf8_text) { return utf8_to_gbk(utf8_text); }

std::string utf8(std::string_view gbk_text) { return gbk_to_utf8(gbk_text); }

}  // namespace platform
