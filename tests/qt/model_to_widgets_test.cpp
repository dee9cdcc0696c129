// Writes to the component model show in the widgets, from the UI thread and from workers.
#include <QFile>
#include <QFontInfo>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTextEdit>
#include <QWindow>
#include <thread>

#include "fixture.h"
#include "resources/media.h"

namespace qt_test {
namespace {

using platform::gbk;
using platform::qt::KitButton;
using platform::qt::KitCheckBox;
using platform::qt::KitCombo;
using platform::qt::KitEdit;
using platform::qt::KitGroupBox;
using platform::qt::KitLabel;
using platform::qt::KitProgress;

QString q(const char* utf8) { return QString::fromUtf8(utf8); }

TEST_F(QtRuntimeTest, DesignStateShowsWhenLoaded) {
  load();
  EXPECT_TRUE(window->isVisible());
  EXPECT_EQ(window->windowTitle(), q("测试窗口"));
  EXPECT_EQ(window->caption(), q("测试 v1.0"));  // the skin frame's caption is the drawn title
  EXPECT_EQ(window->size(), QSize(420, 320));
  EXPECT_EQ(widget<KitButton>(BUTTON)->text(), q("按钮"));
  EXPECT_EQ(widget<KitButton>(BUTTON)->geometry(), QRect(10, 40, 80, 24));
  EXPECT_EQ(widget<KitEdit>(LINE_EDIT)->content(), q("52"));
  EXPECT_FALSE(widget<KitEdit>(LINE_EDIT)->multi_line());
  EXPECT_TRUE(widget<KitEdit>(TEXT_EDIT)->multi_line());
  // A component inside the group box is placed relative to it.
  QWidget* inner = runtime->component_widget({WINDOW, GROUP_BUTTON});
  EXPECT_EQ(inner->parentWidget(), runtime->component_widget({WINDOW, GROUP}));
  EXPECT_EQ(inner->geometry(), QRect(8, 30, 60, 24));
  EXPECT_EQ(inner->mapTo(window, QPoint(0, 0)), QPoint(268, 80));
  // Later components lie above earlier ones where they overlap.
  EXPECT_EQ(window->childAt(350, 55), runtime->component_widget({WINDOW, GROUP}));
  EXPECT_EQ(window->childAt(335, 45), runtime->component_widget({WINDOW, LABEL}));
}

// The font files and font caches this process has mapped.
QStringList mapped_font_files() {
  QFile maps(QStringLiteral("/proc/self/maps"));
  if (!maps.open(QIODevice::ReadOnly)) return {QStringLiteral("(no /proc/self/maps)")};
  QStringList found;
  const QRegularExpression font(QStringLiteral("(\\.(ttf|ttc|otf|otc|pfb)|fontconfig/.*cache.*)$"));
  for (const QByteArray& line : maps.readAll().split('\n')) {
    const QString path = QString::fromUtf8(line).section(QLatin1Char(' '), -1);
    if (font.match(path).hasMatch() && !found.contains(path)) found << path;
  }
  return found;
}

// Reading the font list or a font file takes longer than making the whole window, and the window
// would wait for it to get on screen. Neither the runtime nor the window being made reads them:
// the edit boxes take their text, font and selection while the window is made and lay them out
// once it is on screen.
class FontReadingTest : public QtRuntimeTest {
 protected:
  void SetUp() override {
    read_before = mapped_font_files();  // by an earlier test in this process
    QtRuntimeTest::SetUp();
  }
  QStringList read_before;
};

TEST_F(FontReadingTest, TheWindowBeingMadeReadsNoFontUntilItIsOnScreen) {
  if (!read_before.isEmpty()) GTEST_SKIP() << "fonts were read before the test";
  load([this] {
    set(LINE_EDIT, Prop::content, gbk("45"));
    set(TEXT_EDIT, Prop::font, gbk("宋体"));
    set(TEXT_EDIT, Prop::content, gbk("你好\r\n世界"));
    runtime->exui_zhixuanzhongxinxi_EditboxEx({WINDOW, TEXT_EDIT}, 6, 2);
  });
  EXPECT_EQ(mapped_font_files(), QStringList()) << "read before the window was on screen";
  // Once on screen, the boxes lay out what they were given, without being asked.
  ASSERT_TRUE(wait_until(
      [this] {
        return window->windowHandle()->isExposed() &&
               widget<KitEdit>(TEXT_EDIT)->findChild<QTextEdit*>() != nullptr &&
               widget<KitEdit>(LINE_EDIT)->findChild<QLineEdit*>() != nullptr;
      },
      10'000));
  EXPECT_FALSE(mapped_font_files().isEmpty());
  auto* line = qobject_cast<QLineEdit*>(widget<KitEdit>(LINE_EDIT)->editor());
  EXPECT_EQ(line->text(), q("45"));
  auto* plain = qobject_cast<QTextEdit*>(widget<KitEdit>(TEXT_EDIT)->editor());
  EXPECT_EQ(plain->toPlainText(), q("你好\n世界"));
  EXPECT_EQ(plain->textCursor().selectedText(), q("世界"));
  EXPECT_TRUE(QFontInfo(plain->font()).family().contains("Serif"))
      << QFontInfo(plain->font()).family().toStdString();
  EXPECT_TRUE(plain->isVisible());
}

// Pictures are decoded when the window is first painted, not while it is made; the components
// still show the skin's colours from the first paint on.
TEST_F(QtRuntimeTest, TheComponentsShowTheSkinsColoursOnceTheWindowIsPainted) {
  load([this] {
    set(SKIN, Prop::skin_picture, platform::Bytes(resources::SKIN_BRIGHT_PURPLE));
    set(PROGRESS, Prop::maximum, 10);
    set(PROGRESS, Prop::position, 10);
  });
  ASSERT_TRUE(wait_until([this] { return window->windowHandle()->isExposed(); }, 10'000));
  QCoreApplication::processEvents();
  const QImage bar = widget<KitProgress>(PROGRESS)->grab().toImage();
  const QColor fill = bar.pixelColor(bar.width() / 2, bar.height() / 2);
  EXPECT_GT(fill.blue(), fill.green() + 40) << fill.name().toStdString();
  EXPECT_GT(fill.red(), fill.green() + 20) << fill.name().toStdString();
}

TEST_F(QtRuntimeTest, WritesOfTheCreationHandlerShowBeforeTheWindowDoes) {
  bool visible_in_handler = true;
  load([&] {
    visible_in_handler = runtime->window_widget(WINDOW)->isVisible();
    set(BUTTON, Prop::caption, gbk("已改"));
  });
  EXPECT_FALSE(visible_in_handler);
  EXPECT_EQ(widget<KitButton>(BUTTON)->text(), q("已改"));
}

TEST_F(QtRuntimeTest, CaptionsPicturesAndFonts) {
  load();
  set(BUTTON, Prop::caption, gbk("第一行\r\n第二行"));
  set(LABEL, Prop::caption, gbk("工作时间(分钟)："));
  set(GROUP, Prop::caption, gbk("选项"));
  set(CHECK, Prop::caption, gbk("不再提示"));
  set(SUPER, Prop::picture, platform::Bytes(resources::PICTURE_READY_TO_WORK));
  set(IMAGE, Prop::picture, platform::Bytes(resources::PICTURE_PANEL_TOGGLE_CLOSED));
  set(SUPER, Prop::font, gbk("宋体"));
  set(SUPER, Prop::font_size, 18);
  runtime->flush_writes();
  EXPECT_EQ(widget<KitButton>(BUTTON)->text(), q("第一行\n第二行"));
  EXPECT_EQ(widget<KitLabel>(LABEL)->text(), q("工作时间(分钟)："));
  EXPECT_EQ(widget<KitGroupBox>(GROUP)->caption(), q("选项"));
  EXPECT_EQ(widget<KitCheckBox>(CHECK)->text(), q("不再提示"));
  EXPECT_EQ(widget<KitButton>(SUPER)->picture().size(), QSize(39, 39));
  EXPECT_EQ(widget<KitButton>(IMAGE)->picture().size(), QSize(39, 24));
  const QFontInfo serif(widget<KitButton>(SUPER)->font());
  EXPECT_TRUE(serif.family().contains("Serif")) << serif.family().toStdString();
  EXPECT_EQ(serif.pixelSize(), 24);  // 18 points at 96 dots per inch
  const QFontInfo sans(widget<KitEdit>(TEXT_EDIT)->editor()->font());
  EXPECT_TRUE(sans.family().contains("CJK")) << sans.family().toStdString();
  // Garbage instead of a PNG shows no picture rather than failing.
  set(SUPER, Prop::picture, platform::Bytes("not a picture"));
  runtime->flush_writes();
  EXPECT_TRUE(widget<KitButton>(SUPER)->picture().isNull());
}

// A font's family or size written alone is shown with the other one the model holds.
TEST_F(QtRuntimeTest, AFontsFamilyOrSizeWrittenAloneKeepsTheOther) {
  load();
  for (const int32_t id : {SUPER, TEXT_EDIT}) {
    SCOPED_TRACE(id);
    auto shown = [&] {
      return QFontInfo(id == TEXT_EDIT ? widget<KitEdit>(id)->editor()->font()
                                       : widget<QWidget>(id)->font());
    };
    set(id, Prop::font_size, 18);
    runtime->flush_writes();
    set(id, Prop::font, gbk("宋体"));
    runtime->flush_writes();
    EXPECT_TRUE(shown().family().contains("Serif")) << shown().family().toStdString();
    EXPECT_EQ(shown().pixelSize(), 24);
    set(id, Prop::font_size, 12);
    runtime->flush_writes();
    EXPECT_TRUE(shown().family().contains("Serif")) << shown().family().toStdString();
    EXPECT_EQ(shown().pixelSize(), 16);
  }
}

TEST_F(QtRuntimeTest, ProgressFillsByPositionOverMaximum) {
  load();
  struct Case {
    int32_t maximum, position;
    double filled;
  };
  for (const Case& c : {Case{100, 25, 0.25}, Case{3120, 3120, 1.0}, Case{0, 10, 0.0},
                        Case{-5, 3, 0.0}, Case{10, 20, 1.0}, Case{10, -1, 0.0}}) {
    set(PROGRESS, Prop::maximum, c.maximum);
    set(PROGRESS, Prop::position, c.position);
    runtime->flush_writes();
    EXPECT_DOUBLE_EQ(widget<KitProgress>(PROGRESS)->fraction(), c.filled)
        << c.maximum << " " << c.position;
  }
}

TEST_F(QtRuntimeTest, ShownOnlyWhenVisibleAndElementShownEnabledUnlessEitherDisables) {
  load();
  struct Case {
    bool a, b, expected;
  };
  const Case cases[] = {
      {true, true, true}, {true, false, false}, {false, true, false}, {false, false, false}};
  for (const Case& c : cases) {
    set(BUTTON, Prop::visible, c.a);
    set(BUTTON, Prop::element_shown, c.b);
    set(CHECK, Prop::disabled, !c.a);
    set(CHECK, Prop::element_disabled, !c.b);
    runtime->flush_writes();
    EXPECT_EQ(widget<KitButton>(BUTTON)->isVisible(), c.expected) << c.a << c.b;
    EXPECT_EQ(widget<KitCheckBox>(CHECK)->isEnabled(), c.expected) << c.a << c.b;
  }
  // Hiding the group box hides what it holds.
  set(GROUP, Prop::element_shown, false);
  runtime->flush_writes();
  EXPECT_FALSE(runtime->component_widget({WINDOW, GROUP_BUTTON})->isVisible());
}

TEST_F(QtRuntimeTest, EditColourAndContentWithLineEnds) {
  load();
  set(TEXT_EDIT, Prop::text_colour, int32_t{0xE09923});  // 0xBBGGRR
  set(TEXT_EDIT, Prop::content, gbk("第一行\r\n第二行"));
  runtime->flush_writes();
  auto* edit = widget<KitEdit>(TEXT_EDIT);
  EXPECT_EQ(edit->text_colour(), QColor(0x23, 0x99, 0xE0));
  EXPECT_EQ(edit->content(), q("第一行\n第二行"));
  EXPECT_EQ(edit->editor()->palette().color(QPalette::Text), QColor(0x23, 0x99, 0xE0));
}

TEST(ShownSelection, ByteOffsetsAndCharacterCountsBecomeShownPositions) {
  using platform::qt::QtRuntime;
  struct Case {
    const char* content;
    int32_t start, length;
    std::pair<int, int> shown;
  };
  const Case cases[] = {
      {"abc", 1, 1, {1, 1}},
      {"你好ab", 2, 1, {1, 1}},  // a double-byte character is one position
      {"你好ab", 4, 2, {2, 2}},
      {"你好\r\nab", 6, 1, {3, 1}},  // CR LF shows as one line feed
      {"你好\r\nab", 2, 1, {1, 1}},
      {"a你b", 1, 2, {1, 2}},
      {"abc", 1, 99, {1, 2}},  // clipped at the end
      {"abc", 3, 1, {-1, 0}},  // a start past the content selects nothing
      {"abc", -1, 1, {-1, 0}},
      {"abc", 0, 0, {-1, 0}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(platform::qt::KitEdit::shown_selection(gbk(c.content), c.start, c.length), c.shown)
        << c.content << " " << c.start << " " << c.length;
  }
}

TEST_F(QtRuntimeTest, KitSelectCommandSelectsTheShownCharacters) {
  load();
  const platform::Text content = gbk("你好\r\n世界abc");
  set(TEXT_EDIT, Prop::content, content);
  // "世" starts at byte 6.
  runtime->exui_zhixuanzhongxinxi_EditboxEx({WINDOW, TEXT_EDIT}, 6, 1);
  runtime->flush_writes();
  auto* plain = qobject_cast<QTextEdit*>(widget<KitEdit>(TEXT_EDIT)->editor());
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(plain->textCursor().selectedText(), q("世"));
  // The single-line edit too; inserting at the end keeps the selection logic on the new content.
  runtime->exui_charuwenben_EditboxEx({WINDOW, LINE_EDIT}, -1, gbk("分钟"));
  runtime->exui_zhixuanzhongxinxi_EditboxEx({WINDOW, LINE_EDIT}, 2, 2);
  runtime->flush_writes();
  auto* line = qobject_cast<QLineEdit*>(widget<KitEdit>(LINE_EDIT)->editor());
  EXPECT_EQ(line->text(), q("52分钟"));
  EXPECT_EQ(line->selectedText(), q("分钟"));
  // Selecting nothing clears it.
  runtime->exui_zhixuanzhongxinxi_EditboxEx({WINDOW, LINE_EDIT}, -1, 0);
  runtime->flush_writes();
  EXPECT_FALSE(line->hasSelectedText());
}

// Either half of a selection written alone is shown with the other half the model holds.
TEST_F(QtRuntimeTest, ASelectionsStartOrLengthWrittenAloneKeepsTheOther) {
  load();
  set(TEXT_EDIT, Prop::content, gbk("你好\r\n世界abc"));
  runtime->exui_zhixuanzhongxinxi_EditboxEx({WINDOW, TEXT_EDIT}, 6, 2);
  runtime->flush_writes();
  auto* plain = qobject_cast<QTextEdit*>(widget<KitEdit>(TEXT_EDIT)->editor());
  ASSERT_NE(plain, nullptr);
  ASSERT_EQ(plain->textCursor().selectedText(), q("世界"));
  set(TEXT_EDIT, Prop::selection_start, 8);  // "界"
  runtime->flush_writes();
  EXPECT_EQ(plain->textCursor().selectedText(), q("界a"));
  set(TEXT_EDIT, Prop::selection_length, 3);
  runtime->flush_writes();
  EXPECT_EQ(plain->textCursor().selectedText(), q("界ab"));
}

TEST_F(QtRuntimeTest, ComboItemsAndCurrentItemCountFromOne) {
  load();
  runtime->exui_qingkong_ComboboxEx({WINDOW, COMBO});
  runtime->exui_jiaruxiangmu_ComboboxEx({WINDOW, COMBO}, gbk("淡蓝色系"));
  runtime->exui_jiaruxiangmu_ComboboxEx({WINDOW, COMBO}, gbk("艳紫色系"));
  set(COMBO, Prop::current_item, 2);
  runtime->flush_writes();
  auto* combo = widget<KitCombo>(COMBO);
  ASSERT_EQ(combo->count(), 2);
  EXPECT_EQ(combo->itemText(0), q("淡蓝色系"));
  EXPECT_EQ(combo->currentIndex(), 1);
  EXPECT_EQ(combo->currentText(), q("艳紫色系"));
  // Another item appended: the current one stays.
  runtime->exui_jiaruxiangmu_ComboboxEx({WINDOW, COMBO}, gbk("第三"));
  runtime->flush_writes();
  EXPECT_EQ(combo->count(), 3);
  EXPECT_EQ(combo->currentIndex(), 1);
  set(COMBO, Prop::current_item, 5);  // no such item: none is current
  runtime->flush_writes();
  EXPECT_EQ(combo->currentIndex(), -1);
  EXPECT_TRUE(events.empty());  // writes raise no item_chosen
}

TEST_F(QtRuntimeTest, WindowPlaceSizeAndSkin) {
  load();
  // The window opens centred on the screen, and the model knows where it is.
  const QRect screen = window->screen()->availableGeometry();
  EXPECT_EQ(window->geometry().center().x(), screen.center().x());
  EXPECT_EQ(platform::value_as_int(get(0, Prop::left)), window->x());
  EXPECT_EQ(platform::value_as_int(get(0, Prop::top)), window->y());
  // The growth writes height and top together.
  set(0, Prop::height, 330);
  set(0, Prop::top, 40);
  runtime->flush_writes();
  EXPECT_EQ(window->height(), 330);
  EXPECT_EQ(window->y(), 40);
  // The skin picture sets the window's colours: purple for the purple skin.
  set(SKIN, Prop::skin_picture, platform::Bytes(resources::SKIN_BRIGHT_PURPLE));
  set(SKIN, Prop::icon, platform::Bytes(resources::WINDOW_ICON));
  runtime->flush_writes();
  const QColor purple = window->colours().accent;
  EXPECT_GT(purple.blue(), purple.green() + 60);
  EXPECT_GT(purple.red(), purple.green() + 30);
  EXPECT_FALSE(window->windowIcon().isNull());
  // The skin frame's icon stands at the frame's left and size, under the title band.
  EXPECT_EQ(window->emblem_rect(), QRect(88, 42, 60, 60));
  set(SKIN, Prop::element_shown, false);
  runtime->flush_writes();
  EXPECT_TRUE(window->emblem_rect().isEmpty());
  EXPECT_EQ(window->grab().toImage().pixelColor(240, 140), QColor(0xF7, 0xF2, 0xFD));  // its body
  set(SKIN, Prop::skin_picture, platform::Bytes(resources::SKIN_LIGHT_BLUE));
  runtime->flush_writes();
  const QColor blue = window->colours().accent;
  EXPECT_GT(blue.blue(), blue.red() + 60);
  // Hiding and showing the window.
  set(0, Prop::visible, false);
  runtime->flush_writes();
  EXPECT_FALSE(window->isVisible());
  set(0, Prop::visible, true);
  runtime->flush_writes();
  EXPECT_TRUE(window->isVisible());
}

TEST_F(QtRuntimeTest, PlacementMinimisesAndRestoresCentred) {
  load();
  set(0, Prop::left, 0);
  set(0, Prop::top, 0);
  set(0, Prop::placement, 2);
  runtime->flush_writes();
  EXPECT_TRUE(window->windowState() & Qt::WindowMinimized);
  set(0, Prop::placement, 1);
  runtime->flush_writes();
  EXPECT_FALSE(window->windowState() & Qt::WindowMinimized);
  EXPECT_EQ(platform::value_as_int(get(0, Prop::placement)), 0);  // reads normal again
  const QRect screen = window->screen()->availableGeometry();
  EXPECT_NEAR(window->geometry().center().y(), screen.center().y(), 1);
  EXPECT_EQ(platform::value_as_int(get(0, Prop::top)), window->y());
}

TEST_F(QtRuntimeTest, WorkerWritesArriveInTheirOrder) {
  load();
  // A typewriter on a worker: append a character, select it; many times, as fast as it can.
  const platform::Text text = gbk("工作已经开始，请专注。Work has started, focus!");
  std::thread worker([&] {
    platform::Text shown;
    for (size_t pos = 0; pos < text.size();) {
      const size_t n = static_cast<unsigned char>(text[pos]) >= 0x80 ? 2 : 1;
      const int32_t start = static_cast<int32_t>(shown.size());
      shown += text.substr(pos, n);
      pos += n;
      runtime->model().set({WINDOW, TEXT_EDIT}, Prop::content, shown);
      runtime->exui_zhixuanzhongxinxi_EditboxEx({WINDOW, TEXT_EDIT}, start, 1);
      runtime->model().set({WINDOW, BUTTON}, Prop::visible, pos % 3 != 0);
    }
    runtime->model().set({WINDOW, BUTTON}, Prop::visible, false);
    runtime->model().set({WINDOW, BUTTON}, Prop::caption, gbk("完"));
  });
  worker.join();
  runtime->flush_writes();
  auto* plain = qobject_cast<QTextEdit*>(widget<KitEdit>(TEXT_EDIT)->editor());
  EXPECT_EQ(plain->toPlainText(), QString::fromUtf8(platform::utf8(text)));
  EXPECT_EQ(plain->textCursor().selectedText(), q("!"));
  EXPECT_FALSE(widget<KitButton>(BUTTON)->isVisible());
  EXPECT_EQ(widget<KitButton>(BUTTON)->text(), q("完"));
}

TEST_F(QtRuntimeTest, NothingReachesADestroyedWindow) {
  load();
  runtime->close_design_window(WINDOW);
  runtime->flush_writes();
  EXPECT_FALSE(runtime->model().window_exists(WINDOW));
  EXPECT_EQ(runtime->window_widget(WINDOW), nullptr);
  EXPECT_FALSE(runtime->model().set({WINDOW, BUTTON}, Prop::caption, gbk("迟到")));
  runtime->run_message_loop();  // no window left: returns at once
}

TEST_F(QtRuntimeTest, WritesAndQueuedCallsReachTheWindowInTheOrderTheyWereMade) {
  load();
  QPointer<KitButton> button = widget<KitButton>(BUTTON);
  set(BUTTON, Prop::caption, gbk("甲"));
  runtime->close_design_window(WINDOW);   // queued behind the first write
  set(BUTTON, Prop::caption, gbk("乙"));  // queued behind the close: the window is gone by then
  runtime->flush_writes();
  ASSERT_FALSE(button.isNull());  // deleted later, once back in the event loop
  EXPECT_EQ(button->text(), q("甲"));
}

}  // namespace
}  // namespace qt_test
