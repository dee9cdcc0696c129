// Between the model's values and Qt's: GBK texts with CR LF line ends and Qt strings with line
// feeds, PNG bytes and pixmaps, 0xBBGGRR colours, path texts and local file names.
#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImageReader>
#include <QPixmap>
#include <QString>
#include <cstring>

#include "platform/text.h"

namespace platform::qt {

// A GBK text as shown: Unicode, CR LF as one line feed.
inline QString shown_text(const Text& gbk_text) {
  QString s = QString::fromUtf8(utf8(gbk_text));
  s.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  return s;
}

// What the user typed, as the model keeps it: GBK with CR LF line ends.
inline Text model_text(QString shown) {
  shown.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  shown.replace(QLatin1String("\n"), QLatin1String("\r\n"));
  return gbk(shown.toUtf8().toStdString());
}

// The image format of picture bytes by their signature: PNG (the kit's pictures) or a Windows icon;
// nullptr for anything else, which Qt then recognises by asking every image plugin.
inline const char* picture_format(const Bytes& bytes) {
  static constexpr unsigned char PNG_SIGNATURE[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  static constexpr unsigned char ICO_SIGNATURE[4] = {0, 0, 1, 0};
  auto starts_with = [&bytes](const unsigned char* signature, size_t length) {
    return bytes.size() >= length && std::memcmp(bytes.data(), signature, length) == 0;
  };
  if (starts_with(PNG_SIGNATURE, sizeof PNG_SIGNATURE)) return "PNG";
  if (starts_with(ICO_SIGNATURE, sizeof ICO_SIGNATURE)) return "ICO";
  return nullptr;
}

// A picture from PNG (or any format Qt reads) bytes; a null pixmap for none or garbage. A known
// format is read by its own reader alone: left to recognise it, even given its name, Qt loads
// every image plugin to ask each whether it reads it.
inline QPixmap pixmap_of(const Bytes& bytes) {
  if (bytes.empty()) return QPixmap();
  QByteArray data = QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size()));
  QBuffer buffer(&data);
  const char* format = picture_format(bytes);
  QImageReader reader(&buffer, format);
  if (format != nullptr) reader.setAutoDetectImageFormat(false);
  return QPixmap::fromImage(reader.read());
}

// 0xBBGGRR, as the kit gives colours.
inline QColor colour_of(int32_t bgr) {
  return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF);
}

// A path text as this platform names it: UTF-8, with "\" taken as a separator.
inline QString local_path(const Text& path) {
  QString s = QString::fromUtf8(utf8(path));
  s.replace(QLatin1Char('\\'), QLatin1Char('/'));
  return s;
}

}  // namespace platform::qt
