// Window-manager hints set straight on the X window, so the native window Qt made stays the same
// one: Qt recreates a top-level X window at its next show whenever its stay-on-top flag changed.
#pragma once

class QWidget;

namespace platform::qt {

// Asks for the top-level `window` to be kept above others (_NET_WM_STATE_ABOVE) or not any more.
// False when there is no X11 display (offscreen, Wayland): the caller then uses Qt's own flag.
bool set_keep_above(QWidget* window, bool on);

}  // namespace platform::qt
