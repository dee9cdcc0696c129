// A small window with one component of every kit kind, loaded into the real runtime, with every
// event of every component recorded.
#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTest>
#include <functional>
#include <memory>
#include <vector>

#include "platform/qt/kit/button.h"
#include "platform/qt/kit/check_box.h"
#include "platform/qt/kit/combo_box.h"
#include "platform/qt/kit/edit_box.h"
#include "platform/qt/kit/group_box.h"
#include "platform/qt/kit/label.h"
#include "platform/qt/kit/progress_bar.h"
#include "platform/qt/qt_runtime.h"
#include "platform/qt/skin_window.h"
#include "platform/text.h"

namespace qt_test {

using platform::ComponentAddress;
using platform::Event;
using platform::Kind;
using platform::Prop;
using platform::Value;

// This is the window's number in the design and the first half of every address. Id 0 stands for
// the window itself in set, get and the bindings.
inline constexpr int32_t WINDOW = 3;
// load binds ids 0 to GROUP_BUTTON, so GROUP_BUTTON must stay the highest id or later components
// get no recorders.
enum Id : int32_t {
  SKIN = 1,
  BUTTON = 2,
  SUPER = 3,
  IMAGE = 4,
  CHECK = 5,
  LINE_EDIT = 6,
  TEXT_EDIT = 7,
  COMBO = 8,
  PROGRESS = 9,
  LABEL = 10,
  GROUP = 11,
  GROUP_BUTTON = 12,
};

// One entry per handler call, in call order. The defaulted equality lets a test compare whole
// entries.
struct Recorded {
  int32_t component = 0;
  Event event = Event::clicked;
  int32_t argument = 0;
  // The model's checked state of the component when the handler ran.
  bool checked_then = false;
  friend bool operator==(const Recorded&, const Recorded&) = default;
};

// The design name is a fixed prefix plus the id, so it is unique per component. A parent of 0
// places the part on the window; otherwise l and t are relative to that parent, as with
// GROUP_BUTTON.
inline platform::ComponentDesign part(int32_t id, Kind kind, int l, int t, int w, int h,
                                      std::vector<std::pair<Prop, Value>> state = {},
                                      int32_t parent = 0) {
  platform::ComponentDesign d;
  d.id = id;
  d.design_name = platform::gbk("部件") + std::to_string(id);
  d.kind = kind;
  d.left = l;
  d.top = t;
  d.width = w;
  d.height = h;
  d.parent = parent;
  d.properties = std::move(state);
  return d;
}

inline platform::WindowDesign test_design() {
  using platform::gbk;
  platform::WindowDesign w;
  w.number = WINDOW;
  w.design_name = gbk("窗口");
  w.title = gbk("测试窗口");
  w.left = 10;
  w.top = 10;
  w.width = 420;
  w.height = 320;
  w.components = {
      part(SKIN, Kind::window_ex, 88, 80, 60, 60, {{Prop::caption, Value(gbk("测试 v1.0"))}}),
      part(BUTTON, Kind::button_ex, 10, 40, 80, 24, {{Prop::caption, Value(gbk("按钮"))}}),
      part(SUPER, Kind::superbutton_ex, 10, 70, 200, 60, {{Prop::caption, Value(gbk("开始"))}}),
      part(IMAGE, Kind::imagebutton_ex, 220, 70, 39, 24, {{Prop::checked, false}}),
      part(CHECK, Kind::choicebox_ex, 10, 140, 100, 24,
           {{Prop::caption, Value(gbk("选择"))}, {Prop::checked, false}}),
      part(LINE_EDIT, Kind::editbox_ex, 10, 170, 100, 26, {{Prop::content, Value(gbk("52"))}}),
      part(TEXT_EDIT, Kind::editbox_ex, 120, 170, 200, 73, {{Prop::font, Value(gbk("黑体"))}}),
      part(COMBO, Kind::combobox_ex, 10, 250, 96, 26),
      part(PROGRESS, Kind::progressbar_ex, 120, 250, 200, 20),
      part(LABEL, Kind::label_ex, 330, 40, 60, 24, {{Prop::caption, Value(gbk("标签"))}}),
      // Overlaps the label, which comes earlier in the design.
      part(GROUP, Kind::minutesbox_ex, 260, 50, 150, 60, {{Prop::caption, Value(gbk("设置"))}}),
      part(GROUP_BUTTON, Kind::button_ex, 8, 30, 60, 24, {{Prop::caption, Value(gbk("里面"))}},
           GROUP),
  };
  return w;
}

// Waits (running events) until `done` holds or `ms` have passed.
inline bool wait_until(const std::function<bool()>& done, int ms = 3000) {
  QElapsedTimer clock;
  clock.start();
  while (!done()) {
    if (clock.elapsed() > ms) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QTest::qSleep(1);
  }
  return true;
}

class QtRuntimeTest : public ::testing::Test {
 protected:
  // Installing the runtime globally lets free functions such as platform::get_bool, used by the
  // recorders, reach it.
  void SetUp() override {
    runtime = std::make_unique<platform::qt::QtRuntime>();
    platform::install_runtime(runtime.get());
  }

  // Workers are stopped and waited for while the runtime is still installed. It is then
  // uninstalled before it is destroyed, so nothing reaches a dead runtime through the global.
  // Last, widgets whose deletion was deferred are destroyed within this test.
  void TearDown() override {
    runtime->begin_shutdown();
    runtime->wait_for_workers(3000);
    platform::install_runtime(nullptr);
    runtime.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  // Loads the window with a recorder on every event of every component (and the window).
  void load(std::function<void()> on_created = nullptr) {
    std::vector<platform::EventBinding> bindings;
    for (int32_t id = 0; id <= GROUP_BUTTON; ++id) {
      for (Event e :
           {Event::clicked, Event::right_button_down, Event::mouse_entered, Event::mouse_left,
            Event::content_changed, Event::item_chosen, Event::tray_clicked, Event::close_query}) {
        // Reads the checked state through the model when the handler runs, not when it was bound.
        bindings.push_back({id, e, [this, id, e](int32_t argument) {
                              const bool checked = platform::get_bool({WINDOW, id}, Prop::checked);
                              events.push_back({id, e, argument, checked});
                            }});
      }
    }
    // window_created is bound only on request, so tests without a hook record nothing for it.
    if (on_created) {
      bindings.push_back({0, Event::window_created, [on_created](int32_t) { on_created(); }});
    }
    // load_design_window returns the window's number when the design loads.
    ASSERT_EQ(runtime->load_design_window(test_design(), bindings), WINDOW);
    window = runtime->window_widget(WINDOW);
    ASSERT_NE(window, nullptr);
  }

  // qobject_cast yields nullptr when the component's widget is not a W.
  template <typename W>
  W* widget(int32_t id) {
    return qobject_cast<W*>(runtime->component_widget({WINDOW, id}));
  }

  // Writes go to the model; the widgets show them once flush_writes runs or events are processed.
  void set(int32_t id, Prop prop, Value value) {
    runtime->model().set({WINDOW, id}, prop, std::move(value));
  }
  Value get(int32_t id, Prop prop) { return runtime->model().get({WINDOW, id}, prop); }

  std::unique_ptr<platform::qt::QtRuntime> runtime;
  platform::qt::SkinWindow* window = nullptr;
  std::vector<Recorded> events;
};

}  // namespace qt_test
