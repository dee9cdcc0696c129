// Which display platform the program asks Qt for: on a Wayland session with an X server beside it,
// the X server first (with Qt's Wayland platform as the fallback); otherwise what was asked.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/qt/wayland_session.h"

namespace {

using platform::qt::display_platform_choice;
using platform::qt::DisplayEnvironment;

TEST(DisplayPlatform, AWaylandSessionRunsOnItsXServerWhenThereIsOne) {
  struct Case {
    const char* what;
    DisplayEnvironment env;
    std::string choice;
  };
  const std::vector<Case> cases = {
      {"Wayland session, nothing asked", {"", "wayland-0", "wayland", ":0", false}, "xcb;wayland"},
      {"Wayland asked for", {"wayland", "wayland-0", "wayland", ":0", false}, "xcb;wayland"},
      {"a Wayland variant asked for",
       {"wayland-egl", "wayland-0", "", ":1", false},
       "xcb;wayland-egl"},
      {"only the session type says Wayland", {"", "", "wayland", ":0", false}, "xcb;wayland"},
      {"no X server on the session", {"wayland", "wayland-0", "wayland", "", false}, ""},
      {"an X11 session", {"", "", "x11", ":0", false}, ""},
      {"X11 asked for on a Wayland session", {"xcb", "wayland-0", "wayland", ":0", false}, ""},
      {"offscreen asked for", {"offscreen", "wayland-0", "wayland", ":0", false}, ""},
      {"a platform given on the command line", {"", "wayland-0", "wayland", ":0", true}, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(display_platform_choice(c.env), c.choice) << c.what;
  }
}

}  // namespace
