// The tray icon's mouse events turned into the kit's codes: the release gives the click, so a
// double click (press, release, double click, release) gives 1, 2, 1.
#include "platform/qt/tray_clicks.h"

#include <gtest/gtest.h>

#include <QEvent>
#include <vector>

namespace {

using platform::qt::tray_click_code;

TEST(TrayClicks, ADoubleClickGivesReleaseDoubleClickRelease) {
  struct Step {
    QEvent::Type type;
    Qt::MouseButton button;
    int code;
  };
  const std::vector<Step> double_click = {
      {QEvent::MouseButtonPress, Qt::LeftButton, 0},
      {QEvent::MouseButtonRelease, Qt::LeftButton, 1},
      {QEvent::MouseButtonDblClick, Qt::LeftButton, 2},
      {QEvent::MouseButtonRelease, Qt::LeftButton, 1},
  };
  const std::vector<Step> others = {
      {QEvent::MouseButtonPress, Qt::RightButton, 0},
      {QEvent::MouseButtonRelease, Qt::RightButton, 3},
      {QEvent::MouseButtonDblClick, Qt::RightButton, 0},
      {QEvent::MouseButtonPress, Qt::MiddleButton, 0},
      {QEvent::MouseButtonRelease, Qt::MiddleButton, 0},
  };
  for (const auto& steps : {double_click, others}) {
    for (const Step& s : steps) {
      EXPECT_EQ(tray_click_code(s.type, s.button), s.code)
          << "event " << int(s.type) << " button " << int(s.button);
    }
  }
}

}  // namespace
