// Takes the place of the desktop's URL opener in tests.
#pragma once

#include <QList>
#include <QObject>
#include <QUrl>

namespace qt_test {

class UrlRecorder : public QObject {
  Q_OBJECT
 public:
  QList<QUrl> urls;
 public slots:
  void open(const QUrl& url) { urls.push_back(url); }
};

}  // namespace qt_test
