/*
 * Builds the main window's design: the window's title and metrics, plus one ComponentDesign per
 * control. Each control gets its address, design name, kind, rectangle and initial properties.
 * Texts are converted from UTF-8 to GBK, and pictures are copied into byte values. Controls given
 * the settings panel as parent are placed relative to it, while the others sit directly on the
 * window. main_window_design builds all this once and hands out the same object afterwards.
 */
#include "assistant/main_window_design.h"

#include "platform/text.h"
#include "resources/media.h"

namespace assistant {
namespace {

using platform::ComponentDesign;
using platform::gbk;
using platform::Kind;
using platform::Prop;
using platform::Value;

// Only the address's component number is stored; the window is implied by the design it goes into.
// A parent of 0 places the control on the window itself.
ComponentDesign part(platform::ComponentAddress address, const char* design_name, Kind kind,
                     int32_t left, int32_t top, int32_t width, int32_t height,
                     std::vector<std::pair<Prop, Value>> state = {}, int32_t parent = 0) {
  ComponentDesign d;
  d.id = address.component;
  d.design_name = gbk(design_name);
  d.kind = kind;
  d.parent = parent;
  d.left = left;
  d.top = top;
  d.width = width;
  d.height = height;
  d.properties = std::move(state);
  return d;
}

// Converts a UTF-8 literal to GBK and wraps it as a property value.
Value text(const char* utf8) { return Value(gbk(utf8)); }

// Copies the resource bytes into a Bytes value, so the property owns its data.
Value bytes(std::string_view data) { return Value(platform::Bytes(data)); }

platform::WindowDesign build_design() {
  // The panel's component number serves as the parent of the settings controls listed below.
  const int32_t panel = settings_panel.component;
  platform::WindowDesign w;
  w.number = MAIN_WINDOW_NUMBER;
  w.design_name = gbk("窗口");
  w.title = gbk("澄枫·劳逸钟");
  w.left = 50;
  w.top = 50;
  w.width = 729;
  w.height = 117;
  // The run button, bar, panel and bottom buttons have tops beyond the design height, so they come
  // into view only once the window has grown.
  w.components = {
      part(skin_frame, "窗口EX1", Kind::window_ex, 88, 80, 60, 60,
           {{Prop::caption, text("澄枫·劳逸钟 v1.0.2.0")},
            {Prop::icon, bytes(resources::WINDOW_ICON)}}),
      part(prompt_box, "编辑框EX滚动提示", Kind::editbox_ex, 232, 30, 472, 73,
           {{Prop::font, text("黑体")}, {Prop::font_size, int32_t{11}}}),
      part(dont_show_intro_check, "选择框EX不再提示", Kind::choicebox_ex, 544, 76, 80, 24,
           {{Prop::caption, text("不再提示")},
            {Prop::checked, false},
            {Prop::element_shown, false}}),
      part(enter_button, "按钮EX进入使用", Kind::button_ex, 623, 76, 78, 24,
           {{Prop::caption, text("进入使用！")}, {Prop::element_shown, false}}),
      part(run_button, "超级按钮EX运行", Kind::superbutton_ex, 24, 152, 680, 152,
           {{Prop::caption, text("开始工作")},
            {Prop::font, text("宋体")},
            {Prop::font_size, int32_t{18}}}),
      part(period_progress, "进度条EX1", Kind::progressbar_ex, 24, 328, 680, 24,
           {{Prop::maximum, int32_t{0}}, {Prop::position, int32_t{0}}}),
      part(settings_panel, "分组框EX1", Kind::minutesbox_ex, 24, 368, 680, 112,
           {{Prop::caption, text("设置")}, {Prop::element_shown, false}}),
      part(colour_scheme_combo, "组合框EX色系", Kind::combobox_ex, 570, 40, 96, 26,
           {{Prop::font, text("微软雅黑")}, {Prop::font_size, int32_t{9}}}, panel),
      part(home_page_button, "超级按钮EX软件主页", Kind::superbutton_ex, 26, 455, 92, 24,
           {{Prop::caption, text("软件主页")},
            {Prop::picture, bytes(resources::PICTURE_SHARE_HOME)}}),
      part(qq_share_button, "超级按钮EX腾讯微博", Kind::superbutton_ex, 119, 455, 92, 24,
           {{Prop::caption, text("腾讯QQ")}, {Prop::picture, bytes(resources::PICTURE_SHARE_QQ)}}),
      part(weibo_share_button, "超级按钮EX新浪微博", Kind::superbutton_ex, 212, 455, 92, 24,
           {{Prop::caption, text("新浪微博")},
            {Prop::picture, bytes(resources::PICTURE_SHARE_WEIBO)}}),
      part(qzone_share_button, "超级按钮EXQQ空间", Kind::superbutton_ex, 305, 455, 88, 24,
           {{Prop::caption, text("QQ空间")},
            {Prop::picture, bytes(resources::PICTURE_SHARE_QZONE)}}),
      part(
          douban_share_button, "超级按钮EX豆瓣", Kind::superbutton_ex, 394, 455, 68, 24,
          {{Prop::caption, text("豆瓣")}, {Prop::picture, bytes(resources::PICTURE_SHARE_DOUBAN)}}),
      part(special_action_button, "按钮特定动作", Kind::button_ex, 471, 455, 190, 24,
           {{Prop::caption, text("特定动作")}, {Prop::element_shown, false}}),
      part(panel_toggle, "图片按钮EX1", Kind::imagebutton_ex, 664, 455, 39, 24,
           {{Prop::checked, false},
            {Prop::picture, bytes(resources::PICTURE_PANEL_TOGGLE_CLOSED)},
            {Prop::picture_checked, bytes(resources::PICTURE_PANEL_TOGGLE_OPEN)}}),
      // The settings panel's controls, placed relative to the panel.
      part(work_minutes_label, "标签EX1", Kind::label_ex, 8, 40, 112, 24,
           {{Prop::caption, text("工作时间(分钟)：")}}, panel),
      part(work_minutes_edit, "编辑框EX工作时间", Kind::editbox_ex, 115, 40, 56, 26,
           {{Prop::content, text("52")}}, panel),
      part(work_end_prompt_check, "选择框EX工作结束时提示", Kind::choicebox_ex, 201, 40, 115, 26,
           {{Prop::caption, text("工作结束时提示")}, {Prop::checked, true}}, panel),
      part(work_ringtone_button, "按钮EX工作结束铃音", Kind::button_ex, 316, 40, 50, 26,
           {{Prop::caption, text("铃音..")}}, panel),
      part(tray_on_work_check, "选择框EX开始工作时缩到托盘", Kind::choicebox_ex, 398, 40, 144, 26,
           {{Prop::caption, text("开始工作时缩到托盘")}, {Prop::checked, false}}, panel),
      part(rest_minutes_label, "标签EX2", Kind::label_ex, 8, 72, 112, 24,
           {{Prop::caption, text("休息时间(分钟)：")}}, panel),
      part(rest_minutes_edit, "编辑框EX休息时间", Kind::editbox_ex, 115, 72, 56, 26,
           {{Prop::content, text("17")}}, panel),
      part(rest_end_prompt_check, "选择框EX休息结束时提示", Kind::choicebox_ex, 201, 72, 115, 26,
           {{Prop::caption, text("休息结束时提示")}, {Prop::checked, true}}, panel),
      part(rest_ringtone_button, "按钮EX休息结束铃音", Kind::button_ex, 316, 72, 50, 26,
           {{Prop::caption, text("铃音..")}}, panel),
      part(auto_screen_off_check, "选择框EX开始休息时自动关屏", Kind::choicebox_ex, 398, 72, 144,
           26, {{Prop::caption, text("开始休息时自动关屏")}, {Prop::checked, false}}, panel),
  };
  return w;
}

}  // namespace

// A function-local static, so the design and its GBK conversions are built on first call only, and
// the reference stays valid for the rest of the run.
const platform::WindowDesign& main_window_design() {
  static const platform::WindowDesign design = build_design();
  return design;
}

}  // namespace assistant
