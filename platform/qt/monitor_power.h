// Monitor off and on through the X server's DPMS extension. Kept apart from the Qt code because the
// X11 headers define names (None, Bool, Status) that clash with Qt's.
#pragma once

namespace platform::qt {

// `display` is the X display (Display*), or null. Returns false and does nothing when there is no
// display or it has no DPMS extension.
bool force_monitor_power(void* display, bool off);

}  // namespace platform::qt
