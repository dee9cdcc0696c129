// Setting an X11 window's title to the empty text. Qt's X11 platform puts the application's name
// in place of an empty window title, so a window that must show no title has its title properties
// written here instead. Kept apart from the Qt code because the X11 headers define names (None,
// Bool, Status) that clash with Qt's.
#pragma once

#include <cstdint>

namespace platform::qt {

// `display` is the X display (Display*), or null; `window` the X window id. Does nothing without a
// display or window.
void clear_x11_window_title(void* display, uintptr_t window);

}  // namespace platform::qt
