// The built-in pictures and sounds as the byte sets that component properties and the sound calls
// take.
#pragma once

#include <iterator>

#include "platform/text.h"
#include "resources/media.h"

namespace assistant {

template <typename Data>
platform::Bytes media_bytes(const Data& data) {
  const auto* first = reinterpret_cast<const char*>(std::data(data));
  return platform::Bytes(first, std::size(data) * sizeof(*std::data(data)));
}

}  // namespace assistant
