#include "platform/qt/wayland_session.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace platform::qt {
namespace {

// How long the window's size must stay put before a grown window is mapped anew. The growth
// steps every 10 ms; on a machine busy enough to stall it for longer, the window is mapped anew
// mid-growth and once more when it has grown: one flicker more, never a window left off screen.
constexpr int SETTLE_MS = 400;

std::string env_value(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? std::string(value) : std::string();
}

bool starts_with(const std::string& text, const char* prefix) {
  return text.compare(0, std::strlen(prefix), prefix) == 0;
}

// What the program keeps of one top-level window on a Wayland session.
class WindowCare : public QObject {
 public:
  explicit WindowCare(QWidget* window) : QObject(window), window_(window) {
    setObjectName(QStringLiteral("wayland_window_care"));
    settle_.setSingleShot(true);
    settle_.setInterval(SETTLE_MS);
    connect(&settle_, &QTimer::timeout, this, [this] {
      if (window_->isVisible() && window_->height() > mapped_height_) map_anew();
    });
    window->installEventFilter(this);
    if (window->isVisible()) mapped_height_ = window->height();
  }

  static WindowCare* of(QWidget* window) {
    return window->findChild<WindowCare*>(QStringLiteral("wayland_window_care"),
                                          Qt::FindDirectChildrenOnly);
  }

  void resized() {
    if (window_->isVisible() && window_->height() > mapped_height_) settle_.start();
  }

  // A window shown in this same pass of the event loop is being mapped already.
  bool just_shown() const { return just_shown_; }

  // Hides and shows the window: the compositor takes it as a new window, places it (where it
  // asks, on XWayland) and puts it in front, restored.
  void map_anew() {
    settle_.stop();
    if (!native_wayland()) {
      // Where the window asks to be is honoured: it asks for a place wholly on the screen.
      QScreen* screen =
          window_->screen() != nullptr ? window_->screen() : QGuiApplication::primaryScreen();
      if (screen != nullptr) {
        const QRect area = screen->availableGeometry();
        // Where the window is now, asked of the X server: the compositor may have moved it (a
        // drag) without a word to the window.
        QRect place(window_->mapToGlobal(QPoint(0, 0)), window_->size());
        place.moveLeft(
            std::max(area.left(), std::min(place.left(), area.right() + 1 - place.width())));
        place.moveTop(
            std::max(area.top(), std::min(place.top(), area.bottom() + 1 - place.height())));
        if (place != window_->geometry()) window_->setGeometry(place);
      }
    }
    window_->setWindowState(window_->windowState() & ~Qt::WindowMinimized);
    window_->hide();
    // A window manager may keep the place a window had when it was last mapped (weston does,
    // whatever the window asks): a new native window is placed where it asks to be.
    if (!native_wayland() && window_->windowHandle() != nullptr) window_->windowHandle()->destroy();
    window_->show();
    window_->raise();
    window_->activateWindow();
    mapped_height_ = window_->height();
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (watched != window_) return false;
    if (e->type() == QEvent::Show) {
      mapped_height_ = window_->height();
      just_shown_ = true;
      QTimer::singleShot(0, this, [this] { just_shown_ = false; });
    }
    return false;
  }

 private:
  QWidget* window_;
  QTimer settle_;
  int mapped_height_ = 0;
  bool just_shown_ = false;
};

}  // namespace

std::string display_platform_choice(const DisplayEnvironment& env) {
  if (env.platform_on_command_line) return {};
  const bool wayland = !env.wayland_display.empty() || env.session_type == "wayland";
  if (!wayland || env.x_display.empty()) return {};
  if (env.requested_platform.empty()) return "xcb;wayland";
  if (starts_with(env.requested_platform, "wayland")) return "xcb;" + env.requested_platform;
  return {};
}

void choose_display_platform(int argc, char** argv) {
  DisplayEnvironment env;
  env.requested_platform = env_value("QT_QPA_PLATFORM");
  env.wayland_display = env_value("WAYLAND_DISPLAY");
  env.session_type = env_value("XDG_SESSION_TYPE");
  env.x_display = env_value("DISPLAY");
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "-platform") == 0 || std::strcmp(argv[i], "--platform") == 0 ||
        starts_with(argv[i], "-platform=") || starts_with(argv[i], "--platform=")) {
      env.platform_on_command_line = true;
    }
  }
  const std::string choice = display_platform_choice(env);
  if (!choice.empty()) setenv("QT_QPA_PLATFORM", choice.c_str(), 1);
}

bool native_wayland() {
  return QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

bool wayland_session() {
  if (native_wayland()) return true;
  // XWayland: an X window whose window manager is the Wayland compositor. (The session type alone
  // says nothing: it stays "wayland" in a shell that runs a nested X server of its own.)
  return QGuiApplication::platformName() == QLatin1String("xcb") &&
         !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

void watch_window(QWidget* window) {
  if (window == nullptr || !wayland_session() || WindowCare::of(window) != nullptr) return;
  new WindowCare(window);
}

bool start_compositor_move(QWidget* window) {
  WindowCare* care = window != nullptr ? WindowCare::of(window) : nullptr;
  QWindow* handle = window != nullptr ? window->windowHandle() : nullptr;
  return care != nullptr && handle != nullptr && handle->startSystemMove();
}

void lift_window(QWidget* window) {
  WindowCare* care = window != nullptr ? WindowCare::of(window) : nullptr;
  if (care == nullptr || !window->isVisible() || care->just_shown()) return;
  // A box open over the window stays over it only while the window keeps its native window: the
  // window is not shown anew then, so the box is never lost behind a window it blocks.
  QWidget* box = QApplication::activeModalWidget();
  if (box != nullptr && box != window && box->isVisible()) return;
  care->map_anew();
}

void window_resized(QWidget* window) {
  if (WindowCare* care = window != nullptr ? WindowCare::of(window) : nullptr) care->resized();
}

}  // namespace platform::qt
