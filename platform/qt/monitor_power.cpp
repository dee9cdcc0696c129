#include "platform/qt/monitor_power.h"

#include <X11/Xlib.h>
#include <X11/extensions/dpms.h>

namespace platform::qt {
namespace {

// DPMS was off in the user's settings and was switched on here only to turn the monitor off; it
// is switched off again when the monitor comes back on. UI thread only.
bool enabled_here = false;

}  // namespace

bool force_monitor_power(void* display, bool off) {
  auto* dpy = static_cast<Display*>(display);
  if (dpy == nullptr) return false;
  int event_base = 0;
  int error_base = 0;
  if (!DPMSQueryExtension(dpy, &event_base, &error_base) || !DPMSCapable(dpy)) return false;
  CARD16 level = 0;
  BOOL enabled = False;
  DPMSInfo(dpy, &level, &enabled);
  if (off && !enabled) {
    // Forcing a level only works while DPMS is enabled.
    DPMSEnable(dpy);
    enabled_here = true;
  }
  const Status ok = DPMSForceLevel(dpy, off ? DPMSModeOff : DPMSModeOn);
  if (!off && enabled_here) {
    DPMSDisable(dpy);
    enabled_here = false;
  }
  XFlush(dpy);
  return ok != 0;
}

}  // namespace platform::qt
