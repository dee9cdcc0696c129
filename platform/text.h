// Texts inside the system are GBK byte strings; byte sets (pictures, sounds, file contents) are raw
// bytes. Both are plain std::string so they can hold any byte, zero included.
#pragma once

#include <string>
#include <string_view>

namespace platform {

using Text = std::string;   // GBK bytes; lengths and positions count bytes
using Bytes = std::string;  // raw bytes

// The system's own texts are written once as UTF-8 literals and turned into GBK here.
Text gbk(std::string_view utf8_text);
// GBK to UTF-8, for what the host platform shows or names (window texts, file names).
std::string utf8(std::string_view gbk_text);

}  // namespace platform
