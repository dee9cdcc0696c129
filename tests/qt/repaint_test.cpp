// What the window costs while it runs: the prompt box takes no focus (so blinks no caret), a tick
// repaints only what changed, the window's cached background follows every change of its look,
// and pictures are read by their own format.
#include <QAbstractItemView>
#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QPaintEvent>
#include <QScreen>
#include <QTextEdit>

#include "fixture.h"
#include "platform/qt/qt_text.h"
#include "resources/media.h"

namespace qt_test {
namespace {

using platform::gbk;
using platform::qt::KitButton;
using platform::qt::KitEdit;
using platform::qt::KitLabel;
using platform::qt::KitProgress;

// Records the region of every paint event a widget gets.
class PaintRecorder : public QObject {
 public:
  explicit PaintRecorder(QWidget* widget) : QObject(widget) { widget->installEventFilter(this); }
  QRegion painted;
  int paints = 0;

 protected:
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Paint) {
      painted += static_cast<QPaintEvent*>(e)->region();
      ++paints;
    }
    return false;
  }
};

class RepaintTest : public QtRuntimeTest {
 protected:
  // The loaded window, shown, with its first paints done.
  void load_shown() {
    load();
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    auto* label = widget<KitLabel>(LABEL);
    ASSERT_TRUE(wait_until([&] {
      QCoreApplication::processEvents();
      return !label->visibleRegion().isEmpty();
    }));
  }

  // Changes the label and waits until it is painted: every other pending repaint of the window
  // is done by then, in the same pass.
  void settle() {
    auto* label = widget<KitLabel>(LABEL);
    PaintRecorder seen(label);
    label_serial_ += 1;
    set(LABEL, Prop::caption, gbk("标签") + std::to_string(label_serial_));
    runtime->flush_writes();
    ASSERT_TRUE(wait_until([&] { return seen.paints > 0; }));
  }

  int label_serial_ = 0;
};

TEST_F(RepaintTest, PromptBoxTakesNoFocusYetShowsTheSelectionItIsGiven) {
  load_shown();
  window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window));
  auto* plain = qobject_cast<QTextEdit*>(widget<KitEdit>(TEXT_EDIT)->editor());
  ASSERT_NE(plain, nullptr);
  // A click on the box does not give it the keyboard (a focused box blinks its caret all day).
  QTest::mouseClick(plain->viewport(), Qt::LeftButton, {}, QPoint(20, 10));
  EXPECT_NE(QApplication::focusWidget(), plain);
  runtime->give_focus(WINDOW);
  QCoreApplication::processEvents();
  EXPECT_NE(QApplication::focusWidget(), plain);

  // The typewriter's selection still shows, in the selection colour.
  set(TEXT_EDIT, Prop::content, gbk("你好世界"));
  runtime->exui_zhixuanzhongxinxi_EditboxEx({WINDOW, TEXT_EDIT}, 4, 1);
  runtime->flush_writes();
  const QColor highlight = plain->palette().color(QPalette::Inactive, QPalette::Highlight);
  const QImage shown = plain->viewport()->grab().toImage();
  int selected = 0;
  for (int y = 0; y < shown.height(); ++y) {
    for (int x = 0; x < shown.width(); ++x) selected += shown.pixel(x, y) == highlight.rgb();
  }
  EXPECT_GT(selected, 40);
}

TEST_F(RepaintTest, ATickRepaintsTheCaptionAndTheMovedEndOfTheFillOnly) {
  load_shown();
  auto* button = widget<KitButton>(SUPER);
  auto* progress = widget<KitProgress>(PROGRESS);
  set(SUPER, Prop::caption, gbk("当前处于工作状态\r\n已工作 1 秒"));
  set(PROGRESS, Prop::maximum, 3120);
  set(PROGRESS, Prop::position, 1600);
  runtime->flush_writes();
  settle();

  auto screen = [&] { return window->screen()->grabWindow(window->winId()).toImage(); };
  const QRect button_place(button->mapTo(window, QPoint(0, 0)), button->size());
  const QImage first_second = screen().copy(button_place);
  PaintRecorder on_button(button);
  PaintRecorder on_window(window);
  PaintRecorder on_progress(progress);
  // The next second: only the caption's place is repainted, on the button and on the window's
  // background under it.
  set(SUPER, Prop::caption, gbk("当前处于工作状态\r\n已工作 2 秒"));
  runtime->flush_writes();
  settle();
  const QRect ink = button->content_rect();
  ASSERT_FALSE(ink.isEmpty());
  const QRect repainted = on_button.painted.boundingRect();
  EXPECT_LT(repainted.width() * repainted.height(), button->width() * button->height() / 4);
  EXPECT_TRUE(QRegion(ink).contains(repainted))
      << "repainted " << repainted.width() << "x" << repainted.height() << " of the button";
  const QRect under_button = QRect(button->mapTo(window, ink.topLeft()), ink.size());
  EXPECT_TRUE(on_window.painted.subtracted(QRegion(under_button))
                  .subtracted(QRegion(widget<KitLabel>(LABEL)->geometry()))
                  .isEmpty());
  // Only the line that changed, and of it the count: the first line, "已工作" and "秒" stand as
  // they stood.
  EXPECT_LT(repainted.height(), ink.height() * 3 / 4);
  EXPECT_LT(repainted.width(),
            QFontMetrics(button->font()).horizontalAdvance(QString::fromUtf8(" 2 秒")));
  // What the screen shows after that repaint is the new second, as a whole new paint shows it.
  QImage shown = screen();
  EXPECT_NE(shown.copy(button_place), first_second);
  window->repaint();
  EXPECT_EQ(shown, screen());
  // A wider count moves the "秒" after it, which is drawn again where it now stands.
  set(SUPER, Prop::caption, gbk("当前处于工作状态\r\n已工作 10 秒"));
  runtime->flush_writes();
  settle();
  shown = screen();
  window->repaint();
  EXPECT_EQ(shown, screen());
  on_progress.paints = 0;
  on_progress.painted = QRegion();

  // A maximum and a position that leave the filled width as it is repaint nothing.
  set(PROGRESS, Prop::maximum, 3120);
  set(PROGRESS, Prop::position, 1601);
  runtime->flush_writes();
  settle();
  EXPECT_EQ(on_progress.paints, 0);
  // A moved end repaints a strip around the end, not the bar.
  set(PROGRESS, Prop::position, 1620);
  runtime->flush_writes();
  settle();
  ASSERT_GT(on_progress.paints, 0);
  EXPECT_LT(on_progress.painted.boundingRect().width(), 24);
  // Emptied at a period's end: the whole bar.
  on_progress.painted = QRegion();
  set(PROGRESS, Prop::maximum, 0);
  set(PROGRESS, Prop::position, 0);
  runtime->flush_writes();
  settle();
  EXPECT_EQ(on_progress.painted.boundingRect(), progress->rect());
}

TEST_F(RepaintTest, TheDrawnBackgroundFollowsEverySizeSkinAndEmblemChange) {
  load_shown();
  auto pixel = [&](int x, int y) { return window->grab().toImage().pixelColor(x, y); };
  set(SKIN, Prop::skin_picture, platform::Bytes(resources::SKIN_LIGHT_BLUE));
  runtime->flush_writes();
  const QColor blue_title = pixel(200, 14);
  const QColor body_at_emblem = pixel(118, 55);  // no icon yet, so no emblem
  set(SKIN, Prop::icon, platform::Bytes(resources::WINDOW_ICON));
  runtime->flush_writes();
  ASSERT_NE(pixel(118, 55), body_at_emblem);

  struct Step {
    const char* what;
    std::function<void()> change;
    std::function<bool()> shows;
  };
  const std::vector<Step> steps = {
      {"no emblem: the body shows where it was", [&] { set(SKIN, Prop::element_shown, false); },
       [&] { return pixel(118, 55) == body_at_emblem; }},
      {"grown: the bottom border moves down with the window", [&] { set(0, Prop::height, 420); },
       [&] { return window->height() == 420 && pixel(240, 419) != pixel(240, 300); }},
      {"the purple skin: a purple title band",
       [&] { set(SKIN, Prop::skin_picture, platform::Bytes(resources::SKIN_BRIGHT_PURPLE)); },
       [&] { return pixel(200, 14) != blue_title; }},
  };
  for (const Step& step : steps) {
    step.change();
    runtime->flush_writes();
    QCoreApplication::processEvents();
    EXPECT_TRUE(step.shows()) << step.what;
  }
}

QByteArray encoded(const QImage& image, const char* format) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, format);
  return bytes;
}

// A caption changed while the button is off screen is measured afresh when it shows: it stands
// where a button made with that caption puts it.
TEST(KitButtonCaption, ChangedOffScreenStandsRightOnceShown) {
  QWidget window;
  window.resize(300, 100);
  KitButton button(KitButton::Style::plain, &window);
  button.setGeometry(10, 10, 280, 60);
  button.setText(QStringLiteral("开始"));
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  const QRect short_caption = button.content_rect();
  window.hide();
  button.setText(QStringLiteral("当前处于工作状态"));
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  KitButton fresh(KitButton::Style::plain, &window);
  fresh.setGeometry(10, 10, 280, 60);
  fresh.setText(QStringLiteral("当前处于工作状态"));
  EXPECT_EQ(button.content_rect(), fresh.content_rect());
  EXPECT_GT(button.content_rect().width(), short_caption.width());
}

// A tick repaints only the caption's measured place, so the caption must be drawn inside it, every
// line of it, the run button's drop shadow included.
TEST(KitButtonCaption, IsDrawnLineByLineInsideItsMeasuredPlace) {
  KitButton blank(KitButton::Style::super, nullptr);
  blank.resize(340, 120);
  const QImage face = blank.grab().toImage().convertToFormat(QImage::Format_ARGB32);
  struct Case {
    const char* caption;
    int lines;
  };
  for (const Case& c : {Case{"开始工作", 1}, Case{"当前处于工作状态\n已工作 17 秒", 2}}) {
    SCOPED_TRACE(c.caption);
    KitButton button(KitButton::Style::super, nullptr);
    button.resize(blank.size());
    button.setFont(platform::qt::kit_font(QStringLiteral("宋体"), 18));
    button.setText(QString::fromUtf8(c.caption));
    const QImage drawn = button.grab().toImage().convertToFormat(QImage::Format_ARGB32);
    const QRect place = button.content_rect();
    QRect ink;
    for (int y = 0; y < drawn.height(); ++y) {
      for (int x = 0; x < drawn.width(); ++x) {
        if (drawn.pixel(x, y) != face.pixel(x, y)) ink |= QRect(x, y, 1, 1);
      }
    }
    ASSERT_FALSE(ink.isEmpty());
    EXPECT_TRUE(place.contains(ink)) << "drawn outside the measured place";
    const int line = QFontMetrics(button.font()).height();
    EXPECT_GT(ink.height(), (c.lines - 1) * line + line / 2);
    EXPECT_LT(ink.height(), c.lines * line + line / 2);
  }
}

// A wide button's face is its two rounded ends with the middle column between them: it shows
// what a face just wide enough for its ends and one column shows, for the run button and a plain
// one alike.
TEST(KitButtonFace, AWideFaceIsItsEndsWithTheMiddleBetween) {
  constexpr int END = 12;
  for (const QSize size : {QSize(680, 240), QSize(92, 24)}) {
    SCOPED_TRACE(size.width());
    KitButton wide(KitButton::Style::super, nullptr);
    wide.resize(size);
    KitButton narrow(KitButton::Style::super, nullptr);
    narrow.resize(2 * END + 1, size.height());
    const QImage w = wide.grab().toImage().convertToFormat(QImage::Format_ARGB32);
    const QImage n = narrow.grab().toImage().convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(w.size(), size);
    int differing = 0;
    for (int y = 0; y < size.height(); ++y) {
      for (int x = 0; x < size.width(); ++x) {
        const int from = x < END ? x : x >= size.width() - END ? x - size.width() + n.width() : END;
        if (w.pixel(x, y) != n.pixel(from, y)) ++differing;
      }
    }
    EXPECT_EQ(differing, 0);
  }
}

// A colour list's open list is styled when it opens (not while the window is made), in the
// colours the list has when it opens.
TEST(KitComboList, IsStyledWhenOpenedInTheCurrentColours) {
  platform::qt::KitCombo combo(nullptr);
  combo.addItem(QStringLiteral("淡蓝色系"));
  combo.addItem(QStringLiteral("艳紫色系"));
  for (const char* accent : {"#123456", "#a01b7c"}) {
    SCOPED_TRACE(accent);
    combo.set_palette(platform::qt::Palette::from_accent(QColor(accent)));
    combo.showPopup();
    EXPECT_TRUE(combo.view()->styleSheet().contains(QString::fromLatin1(accent)))
        << combo.view()->styleSheet().toStdString();
    combo.hidePopup();
  }
}

// The list is made when it first opens, and opens in the box's font even when the box got it
// before the list was made; a font given later reaches the open list too.
TEST(KitComboList, OpensInTheBoxsFont) {
  platform::qt::KitCombo combo(nullptr);
  combo.addItem(QStringLiteral("淡蓝色系"));
  for (const QFont& font :
       {platform::qt::kit_font(QStringLiteral("宋体"), 14), platform::qt::kit_font(QString(), 9)}) {
    SCOPED_TRACE(font.pixelSize());
    combo.setFont(font);
    combo.showPopup();
    EXPECT_EQ(combo.view()->font().pixelSize(), font.pixelSize());
    EXPECT_EQ(combo.view()->font().families(), font.families());
    combo.hidePopup();
  }
}

TEST(PictureBytes, ReadByTheirSignatureNullForNoneOrGarbage) {
  QImage image(12, 7, QImage::Format_ARGB32);
  image.fill(QColor(10, 200, 30));
  const QByteArray png = encoded(image, "PNG");
  const QByteArray ico = encoded(image, "ICO");
  struct Case {
    const char* what;
    platform::Bytes bytes;
    QSize size;
  };
  const std::vector<Case> cases = {
      {"PNG", platform::Bytes(png.constData(), size_t(png.size())), QSize(12, 7)},
      {"Windows icon", platform::Bytes(ico.constData(), size_t(ico.size())), QSize(12, 7)},
      {"the skin picture", platform::Bytes(resources::SKIN_LIGHT_BLUE), QSize(233, 100)},
      {"PNG cut short", platform::Bytes(png.constData(), 20), QSize()},
      {"garbage", platform::Bytes("not a picture at all"), QSize()},
      {"nothing", platform::Bytes(), QSize()},
  };
  for (const Case& c : cases) {
    const QPixmap picture = platform::qt::pixmap_of(c.bytes);
    EXPECT_EQ(picture.size(), c.size.isValid() ? c.size : QSize(0, 0)) << c.what;
  }
}

}  // namespace
}  // namespace qt_test
