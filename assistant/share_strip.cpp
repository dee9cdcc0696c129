/*
 * Animates the share strip's button widths one pixel per step on worker threads, coordinated
 * through three shared atomics: strip_hover marks the pointer as over any button, strip_expanded
 * marks the strip as unfolded or unfolding, and window_closing stops every animation. Entering the
 * home-page button sets strip_expanded before it starts the unfold worker, so a second entry
 * during the unfold starts no further worker. Leaving any button starts a fold worker that waits
 * the grace time and gives up if the pointer has come back. Full widths are read from the window
 * design.
 */
#include "assistant/share_strip.h"

#include <array>

#include "assistant/globals.h"
#include "assistant/main_window_design.h"
#include "assistant/services.h"

namespace assistant {
namespace {

using platform::ComponentAddress;
using platform::Prop;

// The strip in its order: the fold runs it from the end, the unfold from the start.
constexpr std::array<ComponentAddress, 5> STRIP = {
    home_page_button, qq_share_button, weibo_share_button, qzone_share_button, douban_share_button};

// A button's full width is its design width.
int32_t full_width(ComponentAddress button) {
  for (const platform::ComponentDesign& c : main_window_design().components) {
    if (c.id == button.component) return c.width;
  }
  // A button not found in the design gets 0, so its unfold loop sets no width.
  return 0;
}

void set_width(ComponentAddress button, int32_t width) {
  platform::set_component_property(button, Prop::width, width);
}

void pointer_entered() { strip_hover.store(1); }

// Moving between two buttons gives a leave and then an enter; the enter sets the flag, which ends
// this worker's wait early and stops the fold.
void pointer_left() {
  strip_hover.store(0);
  start_thread(collapse_share_strip_thread);
}

}  // namespace

void collapse_share_strip() {
  wait_unless_flag(STRIP_GRACE_MS, &strip_hover);
  // Each leave starts its own worker, and each worker tests both flags only after its own wait.
  if (strip_hover.load() == 1 || strip_expanded.load() == 0) return;
  for (auto it = STRIP.rbegin(); it != STRIP.rend(); ++it) {
    const ComponentAddress button = *it;
    const bool home = button == home_page_button;
    // The home caption is cleared before shrinking so the text does not crowd the narrowing
    // button.
    if (home) platform::set_component_property(button, Prop::caption, platform::Text());
    // The home button stops at 32 px and the others at 0; an 80 px button gets 81 width calls,
    // from 80 down to 0.
    const int32_t last = home ? STRIP_HOME_MIN_WIDTH : 0;
    for (int32_t w = full_width(button); w >= last; --w) {
      // Returning here leaves the strip part-folded, with strip_expanded still 1.
      if (window_closing.load() != 0) return;
      set_width(button, w);
    }
  }
  // Cleared only after a complete fold, so the next entry on the home-page button unfolds it
  // again.
  strip_expanded.store(0);
}

void collapse_share_strip_thread() { collapse_share_strip(); }

void expand_share_strip() {
  for (const ComponentAddress button : STRIP) {
    const bool home = button == home_page_button;
    // The home button starts at 33 because a fold leaves it at 32.
    const int32_t first = home ? STRIP_HOME_MIN_WIDTH + 1 : 1;
    for (int32_t w = first; w <= full_width(button); ++w) {
      if (window_closing.load() != 0) return;
      set_width(button, w);
    }
    // The caption returns only once the home button has reached its full width.
    if (home) platform::set_component_property(button, Prop::caption, platform::gbk("软件主页"));
  }
}

void expand_share_strip_thread() { expand_share_strip(); }

void on_home_enter(int32_t) {
  pointer_entered();
  if (strip_expanded.load() == 0) {
    // Set before the worker starts, so a repeat entry sees 1 and starts no second unfold.
    strip_expanded.store(1);
    start_thread(expand_share_strip_thread);
  }
}
void on_qq_enter(int32_t) { pointer_entered(); }
void on_weibo_enter(int32_t) { pointer_entered(); }
void on_qzone_enter(int32_t) { pointer_entered(); }
void on_douban_enter(int32_t) { pointer_entered(); }
void on_home_leave(int32_t) { pointer_left(); }
void on_qq_leave(int32_t) { pointer_left(); }
void on_weibo_leave(int32_t) { pointer_left(); }
void on_qzone_leave(int32_t) { pointer_left(); }
void on_douban_leave(int32_t) { pointer_left(); }

std::vector<platform::EventBinding> share_strip_bindings() {
  using platform::Event;
  return {
      event_binding(home_page_button, Event::mouse_entered, on_home_enter),
      event_binding(qq_share_button, Event::mouse_entered, on_qq_enter),
      event_binding(weibo_share_button, Event::mouse_entered, on_weibo_enter),
      event_binding(qzone_share_button, Event::mouse_entered, on_qzone_enter),
      event_binding(douban_share_button, Event::mouse_entered, on_douban_enter),
      event_binding(home_page_button, Event::mouse_left, on_home_leave),
      event_binding(qq_share_button, Event::mouse_left, on_qq_leave),
      event_binding(weibo_share_button, Event::mouse_left, on_weibo_leave),
      event_binding(qzone_share_button, Event::mouse_left, on_qzone_leave),
      event_binding(douban_share_button, Event::mouse_left, on_douban_leave),
  };
}

}  // namespace assistant
