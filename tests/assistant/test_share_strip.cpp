// The share strip's fold and unfold, on the simulated runtime's virtual clock.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "assistant/globals.h"
#include "assistant/main_window_design.h"
#include "assistant/services.h"
#include "assistant/share_addresses.h"
#include "assistant/share_endpoints.h"
#include "assistant/share_strip.h"
#include "assistant_fixture.h"
#include "platform/sim/sim_runtime.h"

namespace assistant {
namespace {

using platform::ComponentAddress;
using platform::gbk;
using platform::Prop;

// One recorded write of a width or caption, kept in the order the runtime made it so tests can
// check both the sequence of buttons and where the caption change falls among the width steps.
struct Write {
  int32_t component;
  Prop prop;
  platform::Value value;
};

// The main window with only the strip's handlers bound, the strip open as the window starts.
class ShareStrip : public ::testing::Test {
 protected:
  // The flags are globals shared with the handlers and workers, so each test resets them;
  // strip_expanded starts at 1 as the window opens with the strip unfolded, and since no creation
  // handler is bound, no fold worker starts until a test leaves the strip or starts one itself.
  void SetUp() override {
    window_closing = 0;
    strip_hover = 0;
    strip_expanded = 1;
    runtime_ = std::make_unique<platform::sim::SimRuntime>(
        std::filesystem::temp_directory_path().string());
    std::vector<platform::EventBinding> bindings = share_strip_bindings();
    for (auto& b : share_address_bindings()) bindings.push_back(std::move(b));
    // ASSERT_EQ ends the test here if the design did not load as the main window, so later calls
    // never run against a missing window.
    ASSERT_EQ(runtime_->load_design_window(main_window_design(), std::move(bindings)),
              MAIN_WINDOW_NUMBER);
    // Only width and caption writes are kept, so writes_ holds nothing but the animation steps and
    // caption changes.
    runtime_->add_write_observer([this](ComponentAddress a, Prop p, const platform::Value& v) {
      if (p == Prop::width || p == Prop::caption) writes_.push_back({a.component, p, v});
    });
  }

  void TearDown() override {
    // Workers still waiting must not fold a window that is going away.
    window_closing = 1;
    // The runtime is destroyed while window_closing is 1, then the global is cleared again so it
    // does not leak into code that runs before the next SetUp.
    runtime_.reset();
    window_closing = 0;
  }

  // Reads the value the runtime holds now, not the recorded writes.
  int32_t width(ComponentAddress button) { return platform::get_int(button, Prop::width); }
  platform::Text caption(ComponentAddress button) {
    return platform::get_text(button, Prop::caption);
  }

  // The widths written to each button, in order, and the order in which the buttons were written.
  std::map<int32_t, std::vector<int32_t>> widths_by_button() const {
    // Caption writes are skipped; for a fold from 68 the douban entry is 68, 67, ..., 0.
    std::map<int32_t, std::vector<int32_t>> out;
    for (const Write& w : writes_) {
      if (w.prop == Prop::width) out[w.component].push_back(platform::value_as_int(w.value));
    }
    return out;
  }
  std::vector<int32_t> button_order() const {
    // A component is added only when it differs from the last one added, so a button animated in
    // one unbroken run counts once; writes douban×69 then qzone×89 give {douban, qzone}.
    std::vector<int32_t> order;
    for (const Write& w : writes_) {
      if (w.prop == Prop::width && (order.empty() || order.back() != w.component)) {
        order.push_back(w.component);
      }
    }
    return order;
  }

  // The full widths 92, 92, 92, 88, 68 and the home caption, read back from the runtime.
  void expect_open() {
    EXPECT_EQ(strip_expanded.load(), 1);
    EXPECT_EQ(width(home_page_button), 92);
    EXPECT_EQ(width(qq_share_button), 92);
    EXPECT_EQ(width(weibo_share_button), 92);
    EXPECT_EQ(width(qzone_share_button), 88);
    EXPECT_EQ(width(douban_share_button), 68);
    EXPECT_EQ(caption(home_page_button), gbk("软件主页"));
  }
  void expect_folded() {
    EXPECT_EQ(strip_expanded.load(), 0);
    EXPECT_EQ(width(home_page_button), STRIP_HOME_MIN_WIDTH);
    EXPECT_EQ(caption(home_page_button), "");
    // The component number is streamed so a failing expectation names the button that did not
    // reach 0.
    for (ComponentAddress b :
         {qq_share_button, weibo_share_button, qzone_share_button, douban_share_button}) {
      EXPECT_EQ(width(b), 0) << b.component;
    }
  }

  // Leaves the strip and lets the fold run.
  void fold() {
    // Entering and leaving gives the leave event that starts the fold worker; the extra 20 ms past
    // the grace time is enough for every fold step on the virtual clock, and writes_ is cleared so
    // callers see only what follows.
    runtime_->hover_in(home_page_button);
    runtime_->hover_out(home_page_button);
    runtime_->advance(STRIP_GRACE_MS + 20);
    expect_folded();
    writes_.clear();
  }

  static std::vector<int32_t> range(int32_t from, int32_t to) {
    std::vector<int32_t> out;
    // Both ends are included and the direction is chosen on each pass from which end is larger:
    // range(3, 1) is {3, 2, 1}, range(5, 5) is {5}.
    for (int32_t w = from; from <= to ? w <= to : w >= to; from <= to ? ++w : --w) out.push_back(w);
    return out;
  }

  // Owned here and reset in TearDown; writes_ is filled by its observer.
  std::unique_ptr<platform::sim::SimRuntime> runtime_;
  std::vector<Write> writes_;
  // One-shot triggers for the closing test's observer.
  std::atomic<bool> close_in_fold{false};
  std::atomic<bool> close_in_unfold{false};
};

TEST_F(ShareStrip, FoldsOneSecondAfterThePointerLeavesDoubanFirstHomeLast) {
  runtime_->hover_in(qq_share_button);
  runtime_->hover_out(qq_share_button);
  // 20 ms short of the grace time the worker is still waiting, so nothing has been written.
  runtime_->advance(STRIP_GRACE_MS - 20);
  expect_open();
  EXPECT_TRUE(writes_.empty());

  // 40 ms more crosses the grace time by 20 ms, and the whole fold runs.
  runtime_->advance(40);
  expect_folded();
  EXPECT_EQ(button_order(),
            (std::vector<int32_t>{douban_share_button.component, qzone_share_button.component,
                                  weibo_share_button.component, qq_share_button.component,
                                  home_page_button.component}));
  auto widths = widths_by_button();
  EXPECT_EQ(widths[douban_share_button.component], range(68, 0));
  EXPECT_EQ(widths[qzone_share_button.component], range(88, 0));
  EXPECT_EQ(widths[qq_share_button.component], range(92, 0));
  // The home button loses its caption before it shrinks, and stops at 32.
  EXPECT_EQ(widths[home_page_button.component], range(92, STRIP_HOME_MIN_WIDTH));
  // Indexes are stored plus one so that 0 means "not seen".
  size_t caption_at = 0, first_home_width = 0;
  for (size_t i = 0; i < writes_.size(); ++i) {
    if (writes_[i].component != home_page_button.component) continue;
    if (writes_[i].prop == Prop::caption && caption_at == 0) caption_at = i + 1;
    if (writes_[i].prop == Prop::width && first_home_width == 0) first_home_width = i + 1;
  }
  // Without this, a missing caption write would leave caption_at at 0 and the next check would
  // pass anyway.
  EXPECT_GT(caption_at, 0u);
  EXPECT_LT(caption_at, first_home_width);
}

TEST_F(ShareStrip, StaysOpenWhileThePointerMovesAlongTheStrip) {
  const ComponentAddress strip[] = {home_page_button, qq_share_button, weibo_share_button,
                                    qzone_share_button, douban_share_button};
  for (ComponentAddress b : strip) {
    runtime_->hover_in(b);
    runtime_->advance(600);  // lingering on a button longer than the grace time is fine too
    runtime_->hover_out(b);
    runtime_->advance(5);  // on the way to the next button
  }
  runtime_->hover_in(home_page_button);
  // With the pointer resting on a button, three grace periods pass without a fold.
  runtime_->advance(3 * STRIP_GRACE_MS);
  expect_open();
  EXPECT_TRUE(writes_.empty());

  runtime_->hover_out(home_page_button);
  runtime_->advance(STRIP_GRACE_MS + 20);
  expect_folded();
}

TEST_F(ShareStrip, PointerComingBackWithinTheSecondKeepsItOpen) {
  runtime_->hover_in(douban_share_button);
  runtime_->hover_out(douban_share_button);
  // The pointer returns halfway through the grace time, so the waiting worker must find it back
  // and leave the strip as it is.
  runtime_->advance(STRIP_GRACE_MS / 2);
  runtime_->hover_in(douban_share_button);
  runtime_->advance(3 * STRIP_GRACE_MS);
  expect_open();
}

TEST_F(ShareStrip, StartUpFoldUnlessThePointerIsOnTheStrip) {
  // What the creation handler does: the strip starts open and a fold worker is started at once.
  start_thread(collapse_share_strip_thread);
  // No pointer is on the strip, so the worker folds once its grace time is over.
  runtime_->advance(STRIP_GRACE_MS + 20);
  expect_folded();
}

TEST_F(ShareStrip, EnteringTheFoldedHomeButtonUnfoldsHomeFirstFromItsFoldedWidth) {
  fold();
  runtime_->hover_in(home_page_button);
  // Entering sets strip_expanded at once, before any virtual time passes.
  EXPECT_EQ(strip_expanded.load(), 1);
  runtime_->advance(20);
  expect_open();
  EXPECT_EQ(button_order(),
            (std::vector<int32_t>{home_page_button.component, qq_share_button.component,
                                  weibo_share_button.component, qzone_share_button.component,
                                  douban_share_button.component}));
  auto widths = widths_by_button();
  // The growth starts one step above the folded width (min + 1 for home, 1 for the others), so the
  // folded value is not written again.
  EXPECT_EQ(widths[home_page_button.component], range(STRIP_HOME_MIN_WIDTH + 1, 92));
  EXPECT_EQ(widths[qq_share_button.component], range(1, 92));
  EXPECT_EQ(widths[weibo_share_button.component], range(1, 92));
  EXPECT_EQ(widths[qzone_share_button.component], range(1, 88));
  EXPECT_EQ(widths[douban_share_button.component], range(1, 68));
  // The caption comes back right after the home button's last step, before the others grow.
  size_t last_home_width = 0, caption_at = 0;
  // The loop keeps the last index of each kind; the caption must be the very next recorded write
  // after the home button's last width.
  for (size_t i = 0; i < writes_.size(); ++i) {
    if (writes_[i].component != home_page_button.component) continue;
    if (writes_[i].prop == Prop::width) last_home_width = i;
    if (writes_[i].prop == Prop::caption) caption_at = i;
  }
  EXPECT_EQ(caption_at, last_home_width + 1);
  EXPECT_EQ(platform::value_as_text_bytes(writes_[caption_at].value), gbk("软件主页"));

  // And it folds again when the pointer leaves.
  runtime_->hover_out(home_page_button);
  runtime_->advance(STRIP_GRACE_MS + 20);
  expect_folded();
}

TEST_F(ShareStrip, OnlyTheHomeButtonUnfolds) {
  fold();
  // Hovering a share button while folded starts no unfold, and the later fold worker finds nothing
  // to change.
  runtime_->hover_in(qq_share_button);
  runtime_->advance(20);
  runtime_->hover_out(qq_share_button);
  runtime_->advance(STRIP_GRACE_MS + 20);
  // The fold worker finds the strip folded and changes nothing, not even the caption.
  EXPECT_TRUE(writes_.empty());
  expect_folded();
}

TEST_F(ShareStrip, EnteringHomeWhileAFoldRunsStartsNoUnfold) {
  // A fold that has begun keeps strip_expanded at 1 until its end.
  fold();
  // Setting the flag by hand stands for a fold still running; entering home then must not unfold,
  // and with the pointer left on home no fold follows either.
  strip_expanded = 1;
  runtime_->hover_in(home_page_button);
  runtime_->advance(STRIP_GRACE_MS + 20);
  EXPECT_TRUE(writes_.empty());
  EXPECT_EQ(width(home_page_button), STRIP_HOME_MIN_WIDTH);
}

TEST_F(ShareStrip, AClosingWindowStopsTheAnimationsAtTheirNextStep) {
  // Close while Douban's button is halfway folded.
  close_in_fold = true;
  // Each trigger is a one-shot flag so that window_closing is set once, at the chosen step, and
  // the rerun later in the test is not stopped again.
  runtime_->add_write_observer([this](ComponentAddress a, Prop p, const platform::Value& v) {
    if (p != Prop::width) return;
    if (close_in_fold && a == douban_share_button && platform::value_as_int(v) == 34) {
      close_in_fold = false;
      window_closing = 1;
    }
    if (close_in_unfold && a == qq_share_button && platform::value_as_int(v) == 10) {
      close_in_unfold = false;
      window_closing = 1;
    }
  });
  // Leaving alone is enough to start a fold worker.
  runtime_->hover_out(home_page_button);
  runtime_->advance(STRIP_GRACE_MS + 20);
  // The fold stopped at douban's step of 34, so qzone was never touched, the caption remains and
  // strip_expanded was never cleared.
  EXPECT_EQ(width(douban_share_button), 34);
  EXPECT_EQ(width(qzone_share_button), 88);
  EXPECT_EQ(caption(home_page_button), gbk("软件主页"));
  EXPECT_EQ(strip_expanded.load(), 1);

  window_closing = 0;
  // With the closing flag cleared, a second fold runs from the partly folded widths to the end.
  strip_expanded = 1;
  runtime_->hover_out(home_page_button);
  runtime_->advance(STRIP_GRACE_MS + 20);
  expect_folded();
  writes_.clear();

  // The unfold stops the same way.
  close_in_unfold = true;
  runtime_->hover_in(home_page_button);
  runtime_->advance(20);
  // Home grew fully first; qq stopped at 10 and weibo never started.
  EXPECT_EQ(width(home_page_button), 92);
  EXPECT_EQ(width(qq_share_button), 10);
  EXPECT_EQ(width(weibo_share_button), 0);
}

TEST_F(ShareStrip, AClosingWindowStopsAWaitingFold) {
  runtime_->hover_out(home_page_button);
  runtime_->advance(STRIP_GRACE_MS / 2);
  // The closing flag is set while the worker still waits, so it wakes and writes nothing.
  window_closing = 1;
  runtime_->advance(STRIP_GRACE_MS);
  EXPECT_TRUE(writes_.empty());
}

// Each strip button hands its own address to the desktop's opener, and nothing else.
TEST_F(ShareStrip, EachButtonOpensItsAddress) {
  const std::pair<ComponentAddress, platform::Text> cases[] = {
      {home_page_button, home_page_address()},       {qq_share_button, qq_share_address()},
      {weibo_share_button, weibo_share_address()},   {qzone_share_button, qzone_share_address()},
      {douban_share_button, douban_share_address()},
  };
  std::vector<platform::Text> expected;
  // The expected list grows by one per click, so each click must add exactly one page, in click
  // order.
  for (const auto& [button, address] : cases) {
    runtime_->click(button);
    expected.push_back(address);
    EXPECT_EQ(runtime_->pages_opened(), expected) << button.component;
  }
  // The home button's address is built from the product site host.
  EXPECT_EQ(runtime_->pages_opened().front(),
            "http://" + platform::Text(endpoints::PRODUCT_SITE_HOST) + "/DutyPause/");
}

// The strip in the whole program: folded by the creation handler, and kept in its fold state while
// the settings panel hides it.
class ShareStripInProgram : public testing::AssistantFixture {
 protected:
  // The five widths in strip order, home first.
  static std::vector<int32_t> widths() {
    std::vector<int32_t> out;
    for (ComponentAddress b : {home_page_button, qq_share_button, weibo_share_button,
                               qzone_share_button, douban_share_button}) {
      out.push_back(platform::get_int(b, Prop::width));
    }
    return out;
  }
  static bool strip_shown() {
    // True only when both the qq and home buttons are shown.
    return platform::get_bool(qq_share_button, Prop::element_shown) &&
           platform::get_bool(home_page_button, Prop::element_shown);
  }
};

// Here the creation handler starts the fold: 50 ms before the grace time the strip is still open
// and 50 ms after it is folded; hiding and reshowing it with the panel toggle must not unfold it.
TEST_F(ShareStripInProgram, FoldsASecondAfterStartAndKeepsItsStateBehindThePanel) {
  start();
  advance(STRIP_GRACE_MS - 50);
  EXPECT_EQ(widths(), (std::vector<int32_t>{92, 92, 92, 88, 68}));
  advance(100);
  const std::vector<int32_t> folded = {STRIP_HOME_MIN_WIDTH, 0, 0, 0, 0};
  EXPECT_EQ(widths(), folded);
  EXPECT_EQ(strip_expanded.load(), 0);

  sim().click(panel_toggle);
  EXPECT_FALSE(strip_shown());
  sim().click(panel_toggle);
  EXPECT_TRUE(strip_shown());
  EXPECT_EQ(widths(), folded);
}

TEST_F(ShareStripInProgram, StaysOpenAtStartWhileThePointerIsOnIt) {
  start();
  // The pointer on a share button at start keeps the startup fold from running for three grace
  // periods.
  sim().hover_in(qq_share_button);
  advance(3 * STRIP_GRACE_MS);
  EXPECT_EQ(widths(), (std::vector<int32_t>{92, 92, 92, 88, 68}));
  EXPECT_EQ(strip_expanded.load(), 1);
}

}  // namespace
}  // namespace assistant
