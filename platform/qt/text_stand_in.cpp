// GBK <-> UTF-8 through glibc's iconv, used only while the shared text module is not built.
#include <iconv.h>

#include <string>
#include <string_view>

#include "platform/text.h"

namespace platform {
namespace {

// Converts in 256-byte chunks: when the buffer fills (E2BIG) the loop runs again with a fresh
// buffer, keeping what was already written.
std::string convert(std::string_view input, const char* to, const char* from) {
  iconv_t cd = iconv_open(to, from);
  // When iconv cannot open this pair of encodings, the text comes back unchanged.
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::string(input);
  std::string out;
  std::string in(input);
  char* in_ptr = in.data();
  size_t in_left = in.size();
  char buffer[256];
  while (in_left > 0) {
    char* out_ptr = buffer;
    size_t out_left = sizeof buffer;
    size_t r = iconv(cd, &in_ptr, &in_left, &out_ptr, &out_left);
    out.append(buffer, out_ptr - buffer);
    // Any other failure, such as a byte that is not valid here or a sequence cut short at the end,
    // becomes one '?', and conversion resumes at the next byte.
    if (r == static_cast<size_t>(-1) && errno != E2BIG) {
      out.push_back('?');
      ++in_ptr;
      --in_left;
    }
  }
  iconv_close(cd);
  return out;
}

}  // namespace

Text gbk(std::string_view utf8_text) { return convert(utf8_text, "CP936", "UTF-8"); }
std::string utf8(std::string_view gbk_text) { return convert(gbk_text, "UTF-8", "CP936"); }

}  // namespace platform
