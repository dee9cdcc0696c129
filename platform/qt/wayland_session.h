// The window on a Wayland session. The program is a frameless window that places itself, grows
// about its middle and must come back on its own at a period's end; a native Wayland window can
// do none of that (a client may not place, raise or restore its own window). So on a Wayland
// session the program runs on the session's X server (XWayland) when there is one, where it is
// an X window like on any X11 desktop, and natively only when there is none. On either, what the
// compositor does not grant is done by mapping the window anew: a fresh window is placed whole on
// the screen and put in front, also when it was minimised.
#pragma once

#include <string>

class QWidget;

namespace platform::qt {

// What Qt is asked for (QT_QPA_PLATFORM) and what the session offers.
struct DisplayEnvironment {
  std::string requested_platform;         // QT_QPA_PLATFORM, empty when not set
  std::string wayland_display;            // WAYLAND_DISPLAY
  std::string session_type;               // XDG_SESSION_TYPE
  std::string x_display;                  // DISPLAY: the X server, XWayland on a Wayland session
  bool platform_on_command_line = false;  // "-platform" given: the caller's choice stands
};

// The QT_QPA_PLATFORM value to run with, or "" to leave Qt's own choice. On a Wayland session
// with an X server, a request for Wayland (or none) becomes the X server first and the requested
// Wayland platform as Qt's fallback when the X server cannot be reached.
std::string display_platform_choice(const DisplayEnvironment& env);

// Reads the environment and the command line and sets QT_QPA_PLATFORM; before QApplication.
void choose_display_platform(int argc, char** argv);

// After QApplication: the session is Wayland's (natively, or on XWayland).
bool wayland_session();
// After QApplication: the window is a native Wayland window.
bool native_wayland();

// A press on the title band: hands the drag to the compositor where the program cannot move its
// window itself. False (the caller moves the window) on X11 without Wayland, or when refused.
bool start_compositor_move(QWidget* window);

// The window is to be in front (a period's end, a tray click): on a Wayland session it is mapped
// anew, fitted into the screen, so that it is restored, whole and in front whatever the
// compositor did with it. Nothing on X11 without Wayland, while the window is hidden, or while a
// modal box is open over it.
void lift_window(QWidget* window);

// The shown window was resized by the program (its growth): on a Wayland session, where the
// compositor may keep its top edge and let it grow off the screen, it is mapped anew once the
// size has settled and it is taller than when it was mapped.
void window_resized(QWidget* window);

// Watches a top-level window on a Wayland session (its mappings); call once, when it is made.
// Nothing on X11 without Wayland.
void watch_window(QWidget* window);

}  // namespace platform::qt
