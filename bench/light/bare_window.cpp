// The floor the program is measured against: a bare Qt Widgets window doing the program's visible
// work and nothing else. A 400 x 500 window, a tray icon, and, from the first click in the window
// on, a 1 s timer that rewrites a caption label and moves a progress bar (as a running period
// does). Built twice: plain, and with SHOW_PROGRAM_TEXTS, where it shows the program's Chinese
// texts in the faces the program draws them in, the fair floor for memory.
#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QProgressBar>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QWidget>

namespace {

constexpr int PERIOD_SECONDS = 52 * 60;

#ifdef SHOW_PROGRAM_TEXTS
QFont face(const char* family, int points) {
  QFont font(QString::fromUtf8(family));
  font.setPixelSize(points * 96 / 72);
  return font;
}
#endif

class BareWindow : public QWidget {
 public:
  BareWindow() {
    setWindowTitle(QStringLiteral("bare window"));
    resize(400, 500);
    caption_ = new QLabel(this);
    caption_->setGeometry(20, 150, 360, 80);
    progress_ = new QProgressBar(this);
    progress_->setGeometry(20, 250, 360, 24);
    progress_->setRange(0, PERIOD_SECONDS);
    progress_->setValue(0);
    progress_->setTextVisible(false);
#ifdef SHOW_PROGRAM_TEXTS
    // The prompt box's font (黑体 -> sans) and the run button's (宋体 -> serif), as the program
    // maps them.
    auto* prompt = new QLabel(this);
    prompt->setGeometry(20, 20, 360, 110);
    prompt->setWordWrap(true);
    prompt->setFont(face("Noto Sans CJK SC", 11));
    prompt->setText(
        QString::fromUtf8("已经准备就绪：工作 52 分钟，休息 17 分钟。\n请点击[开始工作]按钮\n\n"
                          "              ---- 更多设置可以点击右下角开关按钮"));
    caption_->setFont(face("Noto Serif CJK SC", 18));
    caption_->setText(QString::fromUtf8("开始工作"));
    auto* strip = new QLabel(this);
    strip->setGeometry(20, 300, 360, 30);
    strip->setFont(face("Noto Sans CJK SC", 9));
    strip->setText(QString::fromUtf8("澄枫·劳逸钟 v1.0.2.0  软件主页 腾讯QQ 新浪微博 QQ空间 豆瓣"));
#else
    caption_->setText(QStringLiteral("Ready"));
#endif
    timer_.setInterval(1000);
    connect(&timer_, &QTimer::timeout, this, [this] { tick(); });
  }

 protected:
  void mousePressEvent(QMouseEvent*) override {
    if (!timer_.isActive()) timer_.start();
  }

 private:
  void tick() {
    ++seconds_;
#ifdef SHOW_PROGRAM_TEXTS
    caption_->setText(QString::fromUtf8("当前处于工作状态\n已工作 %1 秒").arg(seconds_));
#else
    caption_->setText(QStringLiteral("Working\n%1 s").arg(seconds_));
#endif
    progress_->setValue(seconds_);
  }

  QLabel* caption_;
  QProgressBar* progress_;
  QTimer timer_;
  int seconds_ = 0;
};

QIcon tray_picture() {
  QPixmap pm(32, 32);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  p.setBrush(QColor(35, 153, 224));
  p.drawEllipse(2, 2, 28, 28);
  return QIcon(pm);
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  BareWindow window;
  window.show();
  QSystemTrayIcon tray(tray_picture());
  tray.setToolTip(QStringLiteral("bare window"));
  tray.show();
  return app.exec();
}
