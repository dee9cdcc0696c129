// The prompt box (472 x 73, 黑体 at size 11) shows four lines: every text the program types into it
// is four lines long, and its first line must still be in sight once it has been typed.
#include <QAbstractTextDocumentLayout>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextEdit>
#include <QTextLayout>
#include <string>
#include <vector>

#include "fixture.h"

namespace qt_test {
namespace {

using platform::gbk;

constexpr int32_t PROMPT_WINDOW = 4;
constexpr int32_t PROMPT = 1;

platform::WindowDesign prompt_design() {
  platform::WindowDesign w;
  w.number = PROMPT_WINDOW;
  w.design_name = gbk("窗口");
  w.title = gbk("提示");
  w.width = 729;
  w.height = 117;
  w.components = {part(PROMPT, Kind::editbox_ex, 232, 30, 472, 73,
                       {{Prop::font, Value(gbk("黑体"))}, {Prop::font_size, int32_t{11}}})};
  return w;
}

// The lines of the editor that are wholly in sight, top to bottom.
std::vector<QString> lines_in_sight(QTextEdit* editor) {
  std::vector<QString> shown;
  const int scrolled = editor->verticalScrollBar()->value();
  const int height = editor->viewport()->height();
  QAbstractTextDocumentLayout* layout = editor->document()->documentLayout();
  for (QTextBlock block = editor->document()->begin(); block.isValid(); block = block.next()) {
    const QRectF box = layout->blockBoundingRect(block);
    QTextLayout* lines = block.layout();
    for (int i = 0; i < lines->lineCount(); ++i) {
      const QTextLine line = lines->lineAt(i);
      // The glyphs' em box about the baseline, as the font draws them.
      const double baseline = box.top() + line.y() + line.ascent() - scrolled;
      const double em = editor->font().pixelSize();
      if (baseline - 0.88 * em >= -0.5 && baseline + 0.12 * em <= height + 0.5) {
        shown.push_back(block.text().mid(line.textStart(), line.textLength()));
      }
    }
  }
  return shown;
}

TEST_F(QtRuntimeTest, PromptBoxKeepsEveryTypedTextsFirstLineInSight) {
  struct Case {
    const char* name;
    std::string text;
    const char* first_line_holds;
  };
  const std::string five(5, ' ');
  const std::string ten(10, ' ');
  const std::vector<Case> cases = {
      {"ready",
       "已经准备就绪：工作 52 分钟，休息 17 分钟。\r\n请点击[开始工作]按钮\r\n\r\n" +
           std::string(14, ' ') + "---- 更多设置可以点击右下角开关按钮",
       "已经准备就绪：工作 52 分钟，休息 17 分钟。"},
      {"introduction",
       "员工效率监测公司DeskTime通过大数据分析研究发布了一个规律：最有效率的员工通常连续工作52分钟"
       "，"
       "然后离开电脑休息17分钟\r\n\r\n" +
           ten + "----本助手专注于此，臻于简单",
       "员工效率监测公司"},
      {"work started",
       "\r\n现在进入工作状态\r\n" + five + "可以随时停止状态(再次点击)\r\n" + ten +
           "但建议按照程序让它自然走完",
       ""},
      {"work over",
       "\r\n工作时间结束啦！\r\n" + five + "进入休息状态请点击\r\n" + ten + "下方的[开始休息]按钮",
       ""},
  };
  ASSERT_EQ(runtime->load_design_window(prompt_design(), {}), PROMPT_WINDOW);
  auto* box =
      qobject_cast<platform::qt::KitEdit*>(runtime->component_widget({PROMPT_WINDOW, PROMPT}));
  ASSERT_NE(box, nullptr);
  auto* editor = qobject_cast<QTextEdit*>(box->editor());
  ASSERT_NE(editor, nullptr);
  const ComponentAddress address{PROMPT_WINDOW, PROMPT};
  for (const Case& c : cases) {
    // Typed as the typewriter does: one character at a time, each selected, then a closing space.
    const platform::Text text = gbk(c.text);
    platform::Text typed;
    runtime->model().set(address, Prop::content, platform::Text());
    for (size_t at = 0; at < text.size();) {
      const size_t length = platform::kit_char_length(text, at);
      typed += text.substr(at, length);
      runtime->model().set(address, Prop::content, typed);
      runtime->model().set(address, Prop::selection_start,
                           static_cast<int32_t>(typed.size() - length));
      runtime->model().set(address, Prop::selection_length, int32_t{1});
      at += length;
    }
    typed += " ";
    runtime->model().set(address, Prop::content, typed);
    runtime->flush_writes();
    QCoreApplication::processEvents();

    const std::vector<QString> shown = lines_in_sight(editor);
    std::string all;
    for (const QString& line : shown) all += "[" + line.toStdString() + "]";
    ASSERT_EQ(shown.size(), 4u) << c.name << ": " << all;
    EXPECT_TRUE(shown.front().startsWith(QString::fromUtf8(c.first_line_holds)))
        << c.name << ": " << all;
  }
}

}  // namespace
}  // namespace qt_test
