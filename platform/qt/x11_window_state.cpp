#include "platform/qt/x11_window_state.h"

#include <QGuiApplication>
#include <QWidget>
#include <algorithm>
#include <vector>

// After Qt's headers: Xlib's macros (Status, Bool, None) break them.
// clang-format off
#include <X11/Xatom.h>
#include <X11/Xlib.h>
// clang-format on

namespace platform::qt {
namespace {

constexpr long NET_WM_STATE_REMOVE = 0;
constexpr long NET_WM_STATE_ADD = 1;
constexpr long SOURCE_APPLICATION = 1;

Display* x11_display() {
  auto* x11 =
      qGuiApp != nullptr ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  return x11 != nullptr ? x11->display() : nullptr;
}

// An unmapped window's state is its own property; the window manager reads it when it maps.
void write_state_property(Display* dpy, Window w, Atom state, Atom above, bool on) {
  std::vector<Atom> atoms;
  Atom type = None;
  int format = 0;
  unsigned long count = 0;
  unsigned long rest = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(dpy, w, state, 0, 64, False, XA_ATOM, &type, &format, &count, &rest,
                         &data) == Success &&
      data != nullptr) {
    if (type == XA_ATOM && format == 32) {
      const auto* list = reinterpret_cast<const Atom*>(data);
      atoms.assign(list, list + count);
    }
    XFree(data);
  }
  atoms.erase(std::remove(atoms.begin(), atoms.end(), above), atoms.end());
  if (on) atoms.push_back(above);
  XChangeProperty(dpy, w, state, XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(atoms.data()),
                  static_cast<int>(atoms.size()));
}

}  // namespace

bool set_keep_above(QWidget* window, bool on) {
  Display* dpy = x11_display();
  if (dpy == nullptr || window == nullptr) return false;
  const auto w = static_cast<Window>(window->winId());
  const Atom state = XInternAtom(dpy, "_NET_WM_STATE", False);
  const Atom above = XInternAtom(dpy, "_NET_WM_STATE_ABOVE", False);
  if (window->isVisible()) {
    // A mapped window's state belongs to the window manager: ask it.
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = w;
    e.xclient.message_type = state;
    e.xclient.format = 32;
    e.xclient.data.l[0] = on ? NET_WM_STATE_ADD : NET_WM_STATE_REMOVE;
    e.xclient.data.l[1] = static_cast<long>(above);
    e.xclient.data.l[2] = 0;
    e.xclient.data.l[3] = SOURCE_APPLICATION;
    XSendEvent(dpy, DefaultRootWindow(dpy), False,
               SubstructureRedirectMask | SubstructureNotifyMask, &e);
  } else {
    write_state_property(dpy, w, state, above, on);
  }
  XFlush(dpy);
  return true;
}

bool clear_window_title(QWidget* window) {
  Display* dpy = x11_display();
  if (dpy == nullptr || window == nullptr) return false;
  const auto w = static_cast<Window>(window->winId());
  const auto* empty = reinterpret_cast<const unsigned char*>("");
  // Window managers read the UTF-8 name first and the old Latin-1 one otherwise: both go.
  XChangeProperty(dpy, w, XInternAtom(dpy, "_NET_WM_NAME", False),
                  XInternAtom(dpy, "UTF8_STRING", False), 8, PropModeReplace, empty, 0);
  XChangeProperty(dpy, w, XA_WM_NAME, XA_STRING, 8, PropModeReplace, empty, 0);
  XFlush(dpy);
  return true;
}

}  // namespace platform::qt
