// The look every kit widget shares: one accent colour taken from the skin picture, the colours
// derived from it, and the fonts a design names.
#pragma once

#include <QColor>
#include <QFont>
#include <QString>

namespace platform::qt {

// The accent colours every kit widget draws with; derived from the skin picture.
struct Palette {
  QColor accent{35, 153, 224};  // the title band's main colour
  QColor accent_dark{20, 110, 170};
  QColor face{247, 251, 253};  // button faces
  QColor face_edge{180, 208, 226};
  QColor text{40, 52, 64};
  static Palette from_accent(const QColor& accent);
};

// The font a design names, mapped to an installed CJK family ("黑体" -> Noto Sans CJK SC, "宋体" ->
// Noto Serif CJK SC, "微软雅黑" -> Noto Sans CJK SC); sizes are points at 96 dots per inch.
QFont kit_font(const QString& design_family, int points);

// `a` mixed with `t` of `b`.
QColor blend(const QColor& a, const QColor& b, double t);

inline const QColor kWhite(255, 255, 255);
inline const QColor kDisabledText(160, 166, 172);
inline const QColor kDisabledEdge(214, 218, 222);

}  // namespace platform::qt
