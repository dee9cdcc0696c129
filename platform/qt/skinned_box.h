// The kit's modal two-button box: a frameless dialog with a title band in the skin's colours, the
// window's icon and a title, a picture beside the text on the swatch colour, and two buttons.
// exec() gives 1 for the first button, 2 for the second and 0 when closed otherwise.
#pragma once

#include <QColor>
#include <QDialog>
#include <QPixmap>
#include <QPoint>
#include <QString>

#include "platform/qt/kit/button.h"
#include "platform/qt/kit/palette.h"

class QLabel;

namespace platform::qt {

class SkinnedBox : public QDialog {
  Q_OBJECT
 public:
  struct Content {
    QString text;
    QPixmap picture;
    QPixmap icon;
    QString title;
    QColor background{231, 243, 240};
    QString first_button;
    QString second_button;
  };
  SkinnedBox(QWidget* owner, const Content& content, const Palette& colours);
  KitButton* first_button() const { return first_; }
  KitButton* second_button() const { return second_; }
  QString text() const;
  QColor background() const { return content_.background; }

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent*) override;
  void mouseMoveEvent(QMouseEvent*) override;
  void mouseReleaseEvent(QMouseEvent*) override;
  void showEvent(QShowEvent*) override;

 private:
  Content content_;
  Palette colours_;
  QLabel* label_ = nullptr;
  KitButton* first_ = nullptr;
  KitButton* second_ = nullptr;
  bool dragging_ = false;
  QPoint drag_offset_;
};

}  // namespace platform::qt
