#include "platform/qt/monitor_power.h"

#include <X11/Xlib.h>
#include <X11/extensions/dpms.h>

namespace platform::qt {

bool force_monitor_power(void* display, bool off) {
  auto* dpy = static_cast<Display*>(display);
  if (dpy == nullptr) return false;
  int event_base = 0;
  int error_base = 0;
  if (!DPMSQueryExtension(dpy, &event_base, &error_base) || !DPMSCapable(dpy)) return false;
  // Forcing a level only works while DPMS is enabled.
  DPMSEnable(dpy);
  const Status ok = DPMSForceLevel(dpy, off ? DPMSModeOff : DPMSModeOn);
  XFlush(dpy);
  return ok != 0;
}

}  // namespace platform::qt
