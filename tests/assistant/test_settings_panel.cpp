// The settings panel on the simulated runtime: the restore at start, every handler writing through
// to the settings file at once, the ringtone choice and reset.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "assistant/settings_panel.h"
#include "assistant_fixture.h"
#include "platform/files.h"

namespace assistant::testing {
namespace {

using platform::gbk;
using platform::Prop;

// The settings file as the store writes it: lines joined by CR LF.
std::string lines(std::initializer_list<const char*> parts) {
  // Joins the parts with CR LF and no trailing line end: {"a", "b"} gives "a\r\nb".
  std::string out;
  for (const char* part : parts) {
    if (!out.empty()) out += "\r\n";
    out += part;
  }
  return out;
}

class SettingsPanel : public AssistantFixture {
 protected:
  // Some tests move the process's current directory as a dialog would; every test ends where it
  // began.
  void SetUp() override {
    AssistantFixture::SetUp();
    // Recorded after the base SetUp, so TearDown can return to it even when a dialog handler has
    // moved it.
    cwd_ = std::filesystem::current_path();
  }
  void TearDown() override {
    AssistantFixture::TearDown();
    // Restored after the base TearDown, once the runtime has shut down.
    std::filesystem::current_path(cwd_);
  }

  bool settings_file_exists() const {
    // The store's path is converted to UTF-8 before the filesystem is asked about it.
    return std::filesystem::exists(std::filesystem::path(platform::utf8(settings_path())));
  }
  static std::string caption(platform::ComponentAddress a) { return text_utf8(a, Prop::caption); }
  static std::string tag(platform::ComponentAddress a) { return text_utf8(a, Prop::tag); }
  static std::string content(platform::ComponentAddress a) { return text_utf8(a, Prop::content); }
  static bool checked(platform::ComponentAddress a) { return flag(a, Prop::checked); }
  static bool disabled(platform::ComponentAddress a) { return flag(a, Prop::element_disabled); }
  static int32_t scheme() { return number(colour_scheme_combo, Prop::current_item); }

  std::filesystem::path cwd_;
  std::vector<std::string> captions_;  // written by an observer that lives as long as the runtime
};

TEST_F(SettingsPanel, FirstStartShowsTheDesignStateAndWritesNothing) {
  start();
  EXPECT_EQ(content(work_minutes_edit), "52");
  EXPECT_EQ(content(rest_minutes_edit), "17");
  EXPECT_TRUE(checked(work_end_prompt_check));
  EXPECT_TRUE(checked(rest_end_prompt_check));
  EXPECT_FALSE(disabled(work_ringtone_button));
  EXPECT_FALSE(disabled(rest_ringtone_button));
  EXPECT_EQ(tag(work_ringtone_button), "");
  EXPECT_EQ(tag(rest_ringtone_button), "");
  EXPECT_EQ(caption(work_ringtone_button), "铃音..");
  EXPECT_FALSE(checked(auto_screen_off_check));
  EXPECT_FALSE(checked(tray_on_work_check));
  EXPECT_EQ(scheme(), 1);
  // This is the prompt colour that goes with scheme 1.
  EXPECT_EQ(number(prompt_box, Prop::text_colour), 0xE09923);
  // The introduction is typed; through it and the growth nothing reaches the file.
  ASSERT_TRUE(reach_ready());
  // Passes when the file is missing or empty: neither the restore, the typing nor the growth
  // writes a setting.
  EXPECT_FALSE(settings_file_exists() && !settings_file_utf8().empty()) << settings_file_utf8();
}

TEST_F(SettingsPanel, EveryChangeIsInTheFileAtOnceAndComesBackAtTheNextStart) {
  start();
  // Each file begins with the section header line, and later keys follow in the order they were
  // first written.
  std::vector<const char*> file = {"[基本设置]"};
  // Adds one line to the expected file and compares the whole file, so a line in the wrong place
  // or order fails.
  auto expect_file = [&](const char* line) {
    file.push_back(line);
    std::string expected;
    for (const char* l : file) expected += (expected.empty() ? "" : "\r\n") + std::string(l);
    EXPECT_EQ(settings_file_utf8(), expected) << "after " << line;
  };
  // Swaps the last expected line for a new one, for a key that is rewritten in place instead of
  // added again.
  auto expect_last_line = [&](const char* line) {
    file.pop_back();
    expect_file(line);
  };

  // An emptied box stores an empty value; each keystroke then stores the whole content.
  sim().edit(work_minutes_edit, "");
  expect_file("工作时间=");
  sim().edit(work_minutes_edit, "4");
  expect_last_line("工作时间=4");
  sim().edit(work_minutes_edit, "45");
  expect_last_line("工作时间=45");
  sim().edit(rest_minutes_edit, "20");
  expect_file("休息时间=20");

  sim().click(work_end_prompt_check);
  expect_file("工作结束提示=假");
  // Clearing the work-end prompt also disables its ringtone button.
  EXPECT_TRUE(disabled(work_ringtone_button));
  sim().click(auto_screen_off_check);
  expect_file("开始休息时自动关屏=真");
  sim().click(tray_on_work_check);
  expect_file("开始工作时缩到托盘=真");

  // The file dialog answers with a fixed path, which the rest ringtone button then stores.
  sim().on_file_dialog = [](const platform::sim::FileDialogCall&) {
    return gbk("/音乐/下课铃.mp3");
  };
  sim().click(rest_ringtone_button);
  expect_file("休息结束铃音=/音乐/下课铃.mp3");
  sim().choose_item(colour_scheme_combo, 2);
  expect_file("界面色系=2");
  // The don't-show-intro check is shown only once the introduction has finished, so it is finished
  // before the click.
  ASSERT_TRUE(finish_intro());
  sim().click(dont_show_intro_check);
  expect_file("软件主旨不再提示=真");

  const std::string before_restart = settings_file_utf8();
  stop();
  // Globals are reset between stop() and start(), so everything checked after the restart comes
  // from the file alone.
  reset_globals();
  start();
  EXPECT_EQ(content(work_minutes_edit), "45");
  EXPECT_EQ(content(rest_minutes_edit), "20");
  EXPECT_FALSE(checked(work_end_prompt_check));
  EXPECT_TRUE(disabled(work_ringtone_button));
  EXPECT_TRUE(checked(rest_end_prompt_check));
  EXPECT_FALSE(disabled(rest_ringtone_button));
  EXPECT_EQ(tag(work_ringtone_button), "");
  EXPECT_EQ(tag(rest_ringtone_button), "/音乐/下课铃.mp3");
  EXPECT_TRUE(checked(auto_screen_off_check));
  EXPECT_TRUE(checked(tray_on_work_check));
  EXPECT_EQ(scheme(), 2);
  // This is the prompt colour that goes with scheme 2.
  EXPECT_EQ(number(prompt_box, Prop::text_colour), 0xFF0090);
  // The introduction is skipped: the window grows at once.
  EXPECT_TRUE(sim().timer_running("pkjm"));
  // The restore writes nothing back.
  advance(100);
  // A hundred milliseconds of running after the restore leaves the file byte for byte as it was.
  EXPECT_EQ(settings_file_utf8(), before_restart);
}

TEST_F(SettingsPanel, StoredEmptyValuesComeBackEmpty) {
  write_settings_file(
      lines({"[基本设置]", "界面色系=", "工作时间=", "休息时间=", "工作结束提示=", "休息结束提示=",
             "工作结束铃音=", "开始休息时自动关屏=", "开始工作时缩到托盘="}));
  const std::string stored = settings_file_utf8();
  start();
  // An empty scheme falls back to 1, and an empty prompt value reads as unchecked, which disables
  // its ringtone button.
  EXPECT_EQ(scheme(), 1);
  EXPECT_EQ(content(work_minutes_edit), "");
  EXPECT_EQ(content(rest_minutes_edit), "");
  EXPECT_FALSE(checked(work_end_prompt_check));
  EXPECT_TRUE(disabled(work_ringtone_button));
  EXPECT_FALSE(checked(rest_end_prompt_check));
  EXPECT_TRUE(disabled(rest_ringtone_button));
  EXPECT_EQ(tag(work_ringtone_button), "");
  EXPECT_FALSE(checked(auto_screen_off_check));
  EXPECT_FALSE(checked(tray_on_work_check));
  // Reading the empty values back does not rewrite them.
  EXPECT_EQ(settings_file_utf8(), stored);
}

TEST_F(SettingsPanel, AStoredFalsePromptDisablesItsRingtoneButtonUntilChecked) {
  write_settings_file(lines({"[基本设置]", "工作结束提示=假"}));
  start();
  EXPECT_FALSE(checked(work_end_prompt_check));
  EXPECT_TRUE(disabled(work_ringtone_button));
  EXPECT_TRUE(checked(rest_end_prompt_check));
  EXPECT_FALSE(disabled(rest_ringtone_button));

  sim().click(work_end_prompt_check);
  EXPECT_TRUE(checked(work_end_prompt_check));
  EXPECT_FALSE(disabled(work_ringtone_button));
  // The stored value is rewritten in place, so the file still has one line for the key.
  EXPECT_EQ(settings_file_utf8(), lines({"[基本设置]", "工作结束提示=真"}));
}

// A stored scheme always shows one of the two schemes, and the file keeps what it held.
struct SchemeCase {
  // The whole line to store, key and value.
  const char* stored;
  // The combo item expected to show for that line.
  int32_t shown;
};

// gtest uses this to print the stored line when a case fails.
void PrintTo(const SchemeCase& c, std::ostream* os) { *os << '"' << c.stored << '"'; }

class StoredScheme : public SettingsPanel, public ::testing::WithParamInterface<SchemeCase> {};

TEST_P(StoredScheme, ShowsAValidScheme) {
  const std::string stored = lines({"[基本设置]", GetParam().stored});
  write_settings_file(stored);
  start();
  EXPECT_EQ(scheme(), GetParam().shown);
  EXPECT_EQ(number(prompt_box, Prop::text_colour), GetParam().shown == 2 ? 0xFF0090 : 0xE09923);
  // Values that are not valid are shown as a scheme but never corrected in the file.
  EXPECT_EQ(settings_file_utf8(), stored);
}

// "2.9" shows 2, so the fraction is dropped rather than rounded up to an out-of-range 3; 0, -1, 7,
// empty, non-numeric and ±1e300 all fall back to 1.
INSTANTIATE_TEST_SUITE_P(
    Values, StoredScheme,
    ::testing::Values(SchemeCase{"界面色系=1", 1}, SchemeCase{"界面色系=2", 2},
                      SchemeCase{"界面色系=2.9", 2}, SchemeCase{"界面色系=0", 1},
                      SchemeCase{"界面色系=-1", 1}, SchemeCase{"界面色系=7", 1},
                      SchemeCase{"界面色系=", 1}, SchemeCase{"界面色系=abc", 1},
                      SchemeCase{"界面色系=1e300", 1}, SchemeCase{"界面色系=-1e300", 1}));

TEST_F(SettingsPanel, ChoosingARingtone) {
  start();
  std::vector<platform::sim::FileDialogCall> calls;
  platform::Text answer = gbk("/home/user/音乐/a.mp3");
  // The process's current directory is recorded before any dialog, so later checks can show it was
  // put back.
  const platform::Text cwd = working_directory();
  ASSERT_FALSE(cwd.empty());
  sim().on_file_dialog = [&](const platform::sim::FileDialogCall& call) {
    calls.push_back(call);
    // The dialog may move the process's current directory; it is put back afterwards.
    EXPECT_EQ(chdir("/"), 0);
    return answer;
  };

  sim().click(work_ringtone_button);
  ASSERT_EQ(calls.size(), 1u);
  // The dialog is owned by the main window's native handle.
  EXPECT_EQ(calls[0].owner, sim().native_window_handle(MAIN_WINDOW_NUMBER));
  EXPECT_EQ(calls[0].initial_folder, "");  // the built-in ringtone: no folder
  EXPECT_EQ(platform::utf8(calls[0].title),
            "选择一首工作结束时提示的铃音（右击 铃音 按钮可恢复默认铃音）：");
  ASSERT_EQ(calls[0].filters.size(), 1u);
  EXPECT_EQ(calls[0].filters[0].description, "*.mp3");
  EXPECT_EQ(calls[0].filters[0].pattern, "*.mp3");
  // The current directory is back where it was after the dialog moved it.
  EXPECT_EQ(working_directory(), cwd);
  EXPECT_EQ(tag(work_ringtone_button), "/home/user/音乐/a.mp3");
  const std::string chosen = lines({"[基本设置]", "工作结束铃音=/home/user/音乐/a.mp3"});
  EXPECT_EQ(settings_file_utf8(), chosen);

  // The next choice starts from the whole current path; a cancelled one changes nothing.
  answer = "";
  sim().click(work_ringtone_button);
  ASSERT_EQ(calls.size(), 2u);
  // The whole stored file path, not only its folder, is passed as the starting point.
  EXPECT_EQ(calls[1].initial_folder, gbk("/home/user/音乐/a.mp3"));
  EXPECT_EQ(working_directory(), cwd);
  EXPECT_EQ(tag(work_ringtone_button), "/home/user/音乐/a.mp3");
  // The empty answer left both the tag and the file unchanged.
  EXPECT_EQ(settings_file_utf8(), chosen);

  // The rest ringtone has its own title and key.
  answer = "/b.mp3";
  sim().click(rest_ringtone_button);
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(platform::utf8(calls[2].title),
            "选择一首休息结束时提示的铃音（右击 铃音 按钮可恢复默认铃音）：");
  EXPECT_EQ(tag(rest_ringtone_button), "/b.mp3");
  EXPECT_EQ(settings_file_utf8(),
            lines({"[基本设置]", "工作结束铃音=/home/user/音乐/a.mp3", "休息结束铃音=/b.mp3"}));
}

TEST_F(SettingsPanel, OpenFileDialogDefaultsAndKeepDirectory) {
  start();
  std::vector<platform::sim::FileDialogCall> calls;
  const platform::Text cwd = working_directory();
  sim().on_file_dialog = [&](const platform::sim::FileDialogCall& call) {
    calls.push_back(call);
    EXPECT_EQ(chdir("/"), 0);
    return platform::Text("/x");
  };
  // With only an owner given, the dialog starts in the current directory, uses the default title
  // and offers one all-files filter.
  EXPECT_EQ(open_file_dialog(7), "/x");
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].owner, 7);
  EXPECT_EQ(calls[0].initial_folder, cwd);
  EXPECT_EQ(platform::utf8(calls[0].title), "打开文件");
  ASSERT_EQ(calls[0].filters.size(), 1u);
  EXPECT_EQ(platform::utf8(calls[0].filters[0].description), "所有文件(*.*)");
  EXPECT_EQ(calls[0].filters[0].pattern, "*.*");
  EXPECT_EQ(working_directory(), cwd);

  // Several pairs; the directory the dialog moved to is kept when asked.
  EXPECT_EQ(open_file_dialog(0, platform::Text("/tmp"), platform::Text(""),
                             platform::Text("A|*.a|B|*.b"), true),
            "/x");
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[1].initial_folder, "/tmp");
  EXPECT_EQ(calls[1].title, "");
  ASSERT_EQ(calls[1].filters.size(), 2u);
  EXPECT_EQ(calls[1].filters[1].description, "B");
  EXPECT_EQ(calls[1].filters[1].pattern, "*.b");
  // The kept directory stays in effect here; TearDown returns the process to where it started.
  EXPECT_EQ(working_directory(), "/");
}

TEST_F(SettingsPanel, ResettingARingtoneStoresAnEmptyValueAndShowsDefaultForASecond) {
  write_settings_file(lines({"[基本设置]", "工作结束提示=假", "工作结束铃音=/a.mp3"}));
  start();
  ASSERT_EQ(tag(work_ringtone_button), "/a.mp3");
  ASSERT_TRUE(disabled(work_ringtone_button));
  // Each caption write is recorded, since the short-lived default caption has already been
  // replaced by the time the call returns.
  sim().add_write_observer([this](platform::ComponentAddress a, Prop p, const platform::Value& v) {
    if (a == work_ringtone_button && p == Prop::caption) {
      captions_.push_back(platform::utf8(platform::value_as_text_bytes(v)));
    }
  });
  const int64_t before = sim().now();
  // The right click holds the caption for RINGTONE_RESET_CAPTION_MS on the sim clock before it
  // returns.
  sim().right_click(work_ringtone_button);
  EXPECT_EQ(sim().now() - before, RINGTONE_RESET_CAPTION_MS);
  EXPECT_EQ(captions_, (std::vector<std::string>{"默认", "铃音.."}));
  EXPECT_EQ(tag(work_ringtone_button), "");
  // The key's line stays, ending at its "=".
  EXPECT_EQ(settings_file_utf8(), lines({"[基本设置]", "工作结束提示=假", "工作结束铃音="}));
  // Resetting the ringtone leaves the disabled state from the stored false prompt as it was.
  EXPECT_TRUE(disabled(work_ringtone_button));
}

TEST_F(SettingsPanel, TrayOnWorkHidesTheWindowOnlyWhileWorking) {
  start();
  for (int32_t state : {STATE_READY_TO_WORK, STATE_WORKING, STATE_READY_TO_REST, STATE_RESTING}) {
    SCOPED_TRACE(state);
    // The window is made visible again before each state, so a hide in one pass cannot leak into
    // the next.
    platform::set_component_property(main_window, Prop::visible, true);
    // The state is set directly, with no running cycle, so only the handler's check of the state
    // is tested.
    cycle_state = state;
    sim().click(tray_on_work_check);  // checks it
    // Checking the box hides the window only in the working state.
    EXPECT_EQ(flag(main_window, Prop::visible), state != STATE_WORKING);
    platform::set_component_property(main_window, Prop::visible, false);
    sim().click(tray_on_work_check);  // unchecking shows nothing
    EXPECT_FALSE(flag(main_window, Prop::visible));
  }
  // The state is put back so nothing after the loop sees the last state tried.
  cycle_state = STATE_READY_TO_WORK;
  // Eight clicks end with the box unchecked, and the key's single line holds the last value
  // written.
  EXPECT_EQ(settings_file_utf8(), lines({"[基本设置]", "开始工作时缩到托盘=假"}));
}

}  // namespace
}  // namespace assistant::testing
