#include "platform/qt/kit/palette.h"

#include <QStringList>
#include <algorithm>
#include <cmath>

namespace platform::qt {

QColor blend(const QColor& a, const QColor& b, double t) {
  return QColor::fromRgbF(a.redF() * (1 - t) + b.redF() * t, a.greenF() * (1 - t) + b.greenF() * t,
                          a.blueF() * (1 - t) + b.blueF() * t,
                          a.alphaF() * (1 - t) + b.alphaF() * t);
}

Palette Palette::from_accent(const QColor& accent) {
  Palette p;
  p.accent = accent;
  p.accent_dark = accent.darker(135);
  p.face = blend(kWhite, accent, 0.04);
  p.face_edge = blend(accent, kWhite, 0.55);
  p.text = blend(QColor(34, 40, 48), accent.darker(200), 0.25);
  return p;
}

QFont kit_font(const QString& design_family, int points) {
  // The first of each list that is installed; Qt looks when the font is first drawn or measured,
  // so asking for one reads no font list while the window is being made.
  static const QStringList sans = {
      QStringLiteral("Noto Sans CJK SC"), QStringLiteral("Noto Sans SC"),
      QStringLiteral("WenQuanYi Micro Hei"), QStringLiteral("DejaVu Sans")};
  static const QStringList serif = {
      QStringLiteral("Noto Serif CJK SC"), QStringLiteral("Noto Serif SC"),
      QStringLiteral("AR PL UMing CN"), QStringLiteral("Noto Sans CJK SC")};
  const bool song =
      design_family == QString::fromUtf8("宋体") || design_family == QString::fromUtf8("新宋体");
  QFont font(song ? serif : sans);
  // Places and sizes are pixels, so the text is sized in pixels too (points at 96 dots per inch).
  font.setPixelSize(
      std::max(8, static_cast<int>(std::lround((points > 0 ? points : 9) * 96.0 / 72.0))));
  font.setHintingPreference(QFont::PreferFullHinting);
  font.setStyleStrategy(QFont::PreferAntialias);
  return font;
}

}  // namespace platform::qt
