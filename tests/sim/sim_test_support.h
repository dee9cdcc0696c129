// A small window design and helpers shared by the simulated runtime's tests.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/sim/sim_runtime.h"

namespace sim_test {

using platform::ComponentAddress;
using platform::ComponentDesign;
using platform::Event;
using platform::EventBinding;
using platform::Kind;
using platform::Prop;
using platform::Text;
using platform::Value;
using platform::WindowDesign;
using platform::sim::SimRuntime;

// Window numbers and component ids are separate spaces, so WINDOW and BUTTON can both be 1, and
// component 0 stands for the window itself.
inline constexpr int32_t WINDOW = 1;
inline constexpr int32_t BUTTON = 1;
inline constexpr int32_t CHOICE = 2;
inline constexpr int32_t IMAGE = 3;
inline constexpr int32_t EDIT = 4;
inline constexpr int32_t COMBO = 5;
inline constexpr int32_t GROUP = 6;
inline constexpr int32_t INNER = 7;  // a button inside the group box

// Every helper addresses a component of window 1.
inline ComponentAddress at(int32_t component) { return {WINDOW, component}; }

// The number parameter lets tests build a second window or a refused one from the same design.
inline WindowDesign test_design(int32_t number = WINDOW) {
  WindowDesign d;
  d.number = number;
  d.design_name = "main";
  d.title = "title";
  d.left = 10;
  d.top = 50;
  d.width = 300;
  d.height = 117;
  // Each component's left is id times 10 and top id times 5, so EDIT sits at left 40; parent 0
  // places a component directly in the window.
  auto part = [](int32_t id, const char* name, Kind kind, int32_t parent = 0) {
    ComponentDesign c;
    c.id = id;
    c.design_name = name;
    c.kind = kind;
    c.parent = parent;
    c.left = id * 10;
    c.top = id * 5;
    c.width = 80;
    c.height = 20;
    return c;
  };
  d.components.push_back(part(BUTTON, "run_button", Kind::button_ex));
  d.components.back().properties = {{Prop::caption, Text("go")}};
  d.components.push_back(part(CHOICE, "choice", Kind::choicebox_ex));
  d.components.back().properties = {{Prop::checked, true}};
  d.components.push_back(part(IMAGE, "image", Kind::imagebutton_ex));
  d.components.push_back(part(EDIT, "edit", Kind::editbox_ex));
  d.components.push_back(part(COMBO, "combo", Kind::combobox_ex));
  d.components.push_back(part(GROUP, "group", Kind::minutesbox_ex));
  d.components.push_back(part(INNER, "inner", Kind::button_ex, GROUP));
  // INNER's design overrides the element_shown default; GROUP holds it only through INNER's parent
  // field.
  d.components.back().properties = {{Prop::element_shown, false}};
  return d;
}

// A runtime with the test window loaded; `log` collects what handlers see.
class SimFixture : public ::testing::Test {
 protected:
  // The program directory is fixed so tests can check it.
  SimFixture() : rt(std::make_unique<SimRuntime>("/tmp/sim-test")) {}

  void load(std::vector<EventBinding> handlers = {}) {
    // A load that does not return WINDOW fails the test.
    ASSERT_EQ(rt->load_design_window(test_design(), std::move(handlers)), WINDOW);
  }
  EventBinding log_on(int32_t component, Event event, std::string name) {
    // The handler captures name by value and the fixture by this; a nonzero argument follows a
    // colon, so a tray click with 3 logs tray:3.
    return {component, event, [this, name](int32_t argument) {
              log.push_back(name + (argument != 0 ? ":" + std::to_string(argument) : ""));
            }};
  }
  Value get(int32_t component, Prop prop) { return rt->model().get(at(component), prop); }
  int32_t get_int(int32_t component, Prop prop) {
    return platform::value_as_int(get(component, prop));
  }
  Text get_text(int32_t component, Prop prop) {
    return platform::value_as_text_bytes(get(component, prop));
  }
  // The window's native handle, which timers and monitor commands take.
  intptr_t handle() { return rt->native_window_handle(WINDOW); }

  // Declared first so that it outlives the runtime, whose shutdown may still run handlers' workers.
  std::vector<std::string> log;
  std::unique_ptr<SimRuntime> rt;
};

}  // namespace sim_test
