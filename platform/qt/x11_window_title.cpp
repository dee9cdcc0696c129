#include "platform/qt/x11_window_title.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace platform::qt {

void clear_x11_window_title(void* display, uintptr_t window) {
  auto* dpy = static_cast<Display*>(display);
  if (dpy == nullptr || window == 0) return;
  const auto* empty = reinterpret_cast<const unsigned char*>("");
  // Window managers read the UTF-8 name first and the old Latin-1 one otherwise: both go.
  XChangeProperty(dpy, static_cast<Window>(window), XInternAtom(dpy, "_NET_WM_NAME", False),
                  XInternAtom(dpy, "UTF8_STRING", False), 8, PropModeReplace, empty, 0);
  XChangeProperty(dpy, static_cast<Window>(window), XA_WM_NAME, XA_STRING, 8, PropModeReplace,
                  empty, 0);
  XFlush(dpy);
}

}  // namespace platform::qt
