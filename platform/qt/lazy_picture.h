// A picture kept as the bytes of its file until it is first drawn or measured: decoding every
// picture of a window while it is being made would hold the window back from the screen.
#pragma once

#include <QPixmap>
#include <utility>

#include "platform/qt/qt_text.h"
#include "platform/text.h"

namespace platform::qt {

class LazyPicture {
 public:
  LazyPicture() = default;
  explicit LazyPicture(Bytes encoded) : encoded_(std::move(encoded)) {}
  LazyPicture(const QPixmap& picture) : picture_(picture) {}  // NOLINT: a picture at hand
  // Decodes it on the first call (null for bytes that are no picture).
  const QPixmap& pixmap() const {
    if (!encoded_.empty()) picture_ = pixmap_of(std::exchange(encoded_, Bytes()));
    return picture_;
  }

 private:
  mutable Bytes encoded_;
  mutable QPixmap picture_;
};

}  // namespace platform::qt
