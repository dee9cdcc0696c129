// Window-manager hints set straight on the X window, past Qt: Qt recreates a top-level X window at
// its next show whenever its stay-on-top flag changed, and it puts the application's name in place
// of an empty window title. (Kept apart from the Qt code: the X11 headers define names such as
// None, Bool and Status that clash with Qt's.)
#pragma once

class QWidget;

namespace platform::qt {

// Asks for the top-level `window` to be kept above others (_NET_WM_STATE_ABOVE) or not any more.
// False when there is no X11 display (offscreen, Wayland): the caller then uses Qt's own flag.
bool set_keep_above(QWidget* window, bool on);
// Makes the top-level `window`'s title empty (the window is created if it was not yet). False when
// there is no X11 display.
bool clear_window_title(QWidget* window);

}  // namespace platform::qt
