#include "platform/qt/qt_runtime.h"

#include <QApplication>
#include <QEventLoop>
#include <QGuiApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QThread>
#include <QTimer>
#include <QTranslator>
#include <QWindow>
#include <algorithm>

#include "platform/qt/kit_widgets.h"
#include "platform/qt/lazy_picture.h"
#include "platform/qt/qt_text.h"
#include "platform/qt/skin_window.h"
#include "platform/qt/sound_player.h"
#include "platform/qt/tray_clicks.h"
#include "platform/qt/wait_for_screen.h"
#include "platform/qt/wayland_session.h"
#include "platform/qt/x11_window_state.h"

namespace platform::qt {
namespace {

// Dynamic properties a component widget keeps of the model's state that decides how it shows.
constexpr const char* kVisible = "kit_visible";
constexpr const char* kShown = "kit_element_shown";
constexpr const char* kDisabled = "kit_disabled";
constexpr const char* kElementDisabled = "kit_element_disabled";
constexpr const char* kFontFamily = "kit_font";
constexpr const char* kFontSize = "kit_font_size";
constexpr const char* kContent = "kit_content";  // the GBK content last shown
constexpr const char* kSelStart = "kit_selection_start";
constexpr const char* kSelLength = "kit_selection_length";
constexpr const char* kCurrentItem = "kit_current_item";

// The tray's picture when the window has no icon: a round clock face in the default accent.
QIcon default_icon() {
  QPixmap pm(64, 64);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  const Palette colours;
  p.setPen(QPen(colours.accent_dark, 3));
  p.setBrush(colours.accent);
  p.drawEllipse(QRectF(4, 4, 56, 56));
  p.setPen(QPen(Qt::white, 5, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(QPointF(32, 32), QPointF(32, 15));
  p.drawLine(QPointF(32, 32), QPointF(44, 38));
  return QIcon(pm);
}

// Kit events from a widget that has no signal for them: pointer in and out, right button, and a
// left click on the kinds that are not buttons.
class UserEventFilter : public QObject {
 public:
  UserEventFilter(QObject* parent, std::function<void(Event)> raise, bool hover, bool presses,
                  bool clicks)
      : QObject(parent),
        raise_(std::move(raise)),
        hover_(hover),
        presses_(presses),
        clicks_(clicks) {}

 protected:
  bool eventFilter(QObject*, QEvent* e) override {
    switch (e->type()) {
      case QEvent::Enter:
        if (hover_) raise_(Event::mouse_entered);
        break;
      case QEvent::Leave:
        if (hover_) raise_(Event::mouse_left);
        break;
      case QEvent::MouseButtonPress:
        if (presses_ && static_cast<QMouseEvent*>(e)->button() == Qt::RightButton) {
          raise_(Event::right_button_down);
          // Taken here: a widget that ignores it would pass it on to the group box holding it.
          return true;
        }
        break;
      case QEvent::MouseButtonRelease:
        if (clicks_ && static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton) {
          raise_(Event::clicked);
        }
        break;
      default:
        break;
    }
    return false;
  }

 private:
  std::function<void(Event)> raise_;
  bool hover_;
  bool presses_;
  bool clicks_;
};

void set_kit_palette(QWidget* w, const Palette& colours) {
  if (auto* b = qobject_cast<KitButton*>(w)) b->set_palette(colours);
  if (auto* c = qobject_cast<KitCheckBox*>(w)) c->set_palette(colours);
  if (auto* e = qobject_cast<KitEdit*>(w)) e->set_palette(colours);
  if (auto* c = qobject_cast<KitCombo*>(w)) c->set_palette(colours);
  if (auto* p = qobject_cast<KitProgress*>(w)) p->set_palette(colours);
  if (auto* g = qobject_cast<KitGroupBox*>(w)) g->set_palette(colours);
  if (auto* l = qobject_cast<KitLabel*>(w)) {
    QPalette pal = l->palette();
    pal.setColor(QPalette::WindowText, colours.text);
    l->setPalette(pal);
  }
}

}  // namespace

// ---------------------------------------------------------------------------------------------
QtRuntime::QtRuntime()
    : sounds_(std::make_unique<SoundPlayer>()), qt_texts_(std::make_unique<QTranslator>()) {
  QApplication::setQuitOnLastWindowClosed(false);
  // Whatever Qt draws or measures in its default font (documents before their font is set, its own
  // dialogs) uses the face the window shows anyway, not one more font file.
  QApplication::setFont(kit_font(QString(), 9));
  // Every text of the program is Chinese: Qt's own buttons and dialogs say 确定 and 取消 too.
  if (qt_texts_->load(QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("qtbase"),
                      QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    QCoreApplication::installTranslator(qt_texts_.get());
  }
  model().set_observer([this](ComponentAddress address, Prop prop, const Value& value) {
    on_model_write(address, prop, value);
  });
}

QtRuntime::~QtRuntime() {
  QCoreApplication::removeTranslator(qt_texts_.get());
  model().set_observer(nullptr);
  begin_shutdown();
  for (auto& [number, entry] : windows_) {
    if (entry.widget) {
      entry.widget->allow_close();
      delete entry.widget.data();
    }
  }
  windows_.clear();
  delete tray_;
  tray_ = nullptr;
}

bool QtRuntime::on_ui_thread() const { return QThread::currentThread() == thread(); }

// --- The model's writes reach the widgets -----------------------------------------------------
void QtRuntime::on_model_write(ComponentAddress address, Prop prop, const Value& value) {
  // Runs under the model's lock, so the sequence and the posting order are the model's order.
  const uint64_t sequence = ++write_sequence_;
  if (on_ui_thread() && user_writing_ > 0) {
    user_writes_[{address, prop}] = sequence;  // the widget already shows it
    return;
  }
  std::lock_guard<std::mutex> lock(write_batch_mutex_);
  if (!open_write_batch_) {
    open_write_batch_ = std::make_shared<WriteBatch>();
    QMetaObject::invokeMethod(
        this, [this, batch = open_write_batch_] { apply_writes(batch); }, Qt::QueuedConnection);
  }
  open_write_batch_->push_back({address, prop, value, sequence});
}

void QtRuntime::close_write_batch() {
  std::lock_guard<std::mutex> lock(write_batch_mutex_);
  open_write_batch_.reset();
}

void QtRuntime::apply_writes(const std::shared_ptr<WriteBatch>& batch) {
  WriteBatch writes;
  {
    std::lock_guard<std::mutex> lock(write_batch_mutex_);
    if (open_write_batch_ == batch) open_write_batch_.reset();
    writes.swap(*batch);
  }
  for (const PendingWrite& w : writes) apply_write(w.address, w.prop, w.value, w.sequence);
}

void QtRuntime::flush_writes() {
  // Twice: applying writes posts the window's one move per batch.
  QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
  QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
}

void QtRuntime::user_write(ComponentAddress address, Prop prop, Value value) {
  ++user_writing_;
  model().set(address, prop, std::move(value));
  --user_writing_;
}

void QtRuntime::apply_write(ComponentAddress address, Prop prop, const Value& value,
                            uint64_t sequence) {
  auto user = user_writes_.find({address, prop});
  if (user != user_writes_.end()) {
    if (user->second > sequence) return;  // the user's later change stands
    user_writes_.erase(user);
  }
  auto w = windows_.find(address.window);
  if (w == windows_.end() || !w->second.widget) return;
  if (address.component == 0) {
    apply_window_property(address.window, w->second, prop, value);
    return;
  }
  auto c = w->second.components.find(address.component);
  if (c == w->second.components.end()) return;
  // The skin frame has no widget of its own: it dresses the window.
  if (!c->second && w->second.kinds[address.component] != Kind::window_ex) return;
  apply_component_property(address, c->second, prop, value);
}

void QtRuntime::apply_window_property(int32_t window, WindowEntry& entry, Prop prop,
                                      const Value& value) {
  SkinWindow* w = entry.widget;
  switch (prop) {
    case Prop::left:
    case Prop::top:
    case Prop::width:
    case Prop::height:
      // One move per batch of writes: the growth writes height and top together every 10 ms.
      if (!entry.geometry_pending) {
        entry.geometry_pending = true;
        post([this, window] { apply_geometry(window); });
      }
      break;
    case Prop::visible:
      if (value_as_bool(value) == w->isVisible()) break;
      w->setVisible(value_as_bool(value));
      if (w->isVisible()) {
        // Mapping may hand a window manager a fresh state: the stay-on-top wish goes with it.
        if (get_int_of({window, 0}, Prop::always_on_top) != 0) set_keep_above(w, true);
        keep_modal_box_above(w);
      }
      break;
    case Prop::disabled:
      w->setEnabled(!value_as_bool(value));
      break;
    case Prop::title:
      w->setWindowTitle(shown_text(value_as_text_bytes(value)));
      break;
    case Prop::placement: {
      const int32_t placement = value_as_int(value);
      Qt::WindowStates state = w->windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized);
      if (placement == 2) state |= Qt::WindowMinimized;
      if (placement == 3) state |= Qt::WindowMaximized;
      w->setWindowState(state);
      if (placement == 1) {
        centre_window(window);
        user_write({window, 0}, Prop::placement, int32_t{0});
      }
      break;
    }
    case Prop::always_on_top: {
      const bool on = value_as_bool(value);
      // On X11 the hint goes straight to the window: a change of Qt's stay-on-top flag would
      // make a new native window at the next show (flicker, and a new id for the same window).
      if (!set_keep_above(w, on)) {
        if (QWindow* handle = w->windowHandle()) {
          handle->setFlag(Qt::WindowStaysOnTopHint, on);
        } else {
          w->setWindowFlag(Qt::WindowStaysOnTopHint, on);
        }
      }
      if (on) {
        lift_window(w);
        w->raise();
        keep_modal_box_above(w);
      }
      break;
    }
    default:
      break;
  }
}

void QtRuntime::apply_geometry(int32_t window) {
  auto it = windows_.find(window);
  if (it == windows_.end() || !it->second.widget) return;
  it->second.geometry_pending = false;
  const ComponentAddress self{window, 0};
  const QRect place(get_int_of(self, Prop::left), get_int_of(self, Prop::top),
                    std::max(1, get_int_of(self, Prop::width)),
                    std::max(1, get_int_of(self, Prop::height)));
  if (it->second.widget->geometry() != place) {
    it->second.widget->setGeometry(place);
    window_resized(it->second.widget);
  }
}

void QtRuntime::apply_component_property(ComponentAddress address, QWidget* widget, Prop prop,
                                         const Value& value) {
  auto* window = windows_[address.window].widget.data();
  const auto kind = windows_[address.window].kinds[address.component];
  if (kind == Kind::window_ex) {
    // The skin frame draws nothing of its own: it dresses the window.
    if (prop == Prop::skin_picture) {
      window->set_skin(LazyPicture(value_as_text_bytes(value)));
    } else if (prop == Prop::icon) {
      window->set_icon(LazyPicture(value_as_text_bytes(value)));
    } else if (prop == Prop::caption) {
      window->set_caption(shown_text(value_as_text_bytes(value)));
    } else if (prop == Prop::left || prop == Prop::width || prop == Prop::height ||
               prop == Prop::visible || prop == Prop::element_shown) {
      const bool shown =
          get_int_of(address, Prop::visible) != 0 && get_int_of(address, Prop::element_shown) != 0;
      window->set_emblem_place(shown ? QRect(get_int_of(address, Prop::left), 0,
                                             get_int_of(address, Prop::width),
                                             get_int_of(address, Prop::height))
                                     : QRect());
    }
    return;
  }
  auto* button = qobject_cast<KitButton*>(widget);
  auto* check = qobject_cast<KitCheckBox*>(widget);
  auto* edit = qobject_cast<KitEdit*>(widget);
  auto* combo = qobject_cast<KitCombo*>(widget);
  auto* progress = qobject_cast<KitProgress*>(widget);
  auto* label = qobject_cast<KitLabel*>(widget);
  auto* group = qobject_cast<KitGroupBox*>(widget);
  switch (prop) {
    case Prop::left:
      widget->move(value_as_int(value), widget->y());
      break;
    case Prop::top:
      widget->move(widget->x(), value_as_int(value));
      break;
    case Prop::width:
      widget->resize(std::max(0, value_as_int(value)), widget->height());
      break;
    case Prop::height:
      widget->resize(widget->width(), std::max(0, value_as_int(value)));
      break;
    case Prop::visible:
    case Prop::element_shown:
      widget->setProperty(prop == Prop::visible ? kVisible : kShown, value_as_bool(value));
      widget->setVisible(widget->property(kVisible).toBool() && widget->property(kShown).toBool());
      break;
    case Prop::disabled:
    case Prop::element_disabled:
      widget->setProperty(prop == Prop::disabled ? kDisabled : kElementDisabled,
                          value_as_bool(value));
      widget->setEnabled(!widget->property(kDisabled).toBool() &&
                         !widget->property(kElementDisabled).toBool());
      break;
    case Prop::caption: {
      const QString caption = shown_text(value_as_text_bytes(value));
      if (button) button->setText(caption);
      if (check) check->setText(caption);
      if (label) label->setText(caption);
      if (group) group->set_caption(caption);
      break;
    }
    case Prop::picture:
      if (button) button->set_picture(LazyPicture(value_as_text_bytes(value)));
      break;
    case Prop::picture_checked:
      if (button) button->set_picture_checked(LazyPicture(value_as_text_bytes(value)));
      break;
    case Prop::checked:
      if (check) check->setChecked(value_as_bool(value));
      if (button) button->set_checked_look(value_as_bool(value));
      break;
    case Prop::content:
      if (edit) {
        const Text content = value_as_text_bytes(value);
        edit->setProperty(kContent, QByteArray(content.data(), qsizetype(content.size())));
        edit->set_content(shown_text(content));
      }
      break;
    case Prop::text_colour:
      if (edit) edit->set_text_colour(colour_of(value_as_int(value)));
      break;
    case Prop::selection_start:
    case Prop::selection_length:
      if (edit) {
        edit->setProperty(prop == Prop::selection_start ? kSelStart : kSelLength,
                          value_as_int(value));
        const QByteArray content = edit->property(kContent).toByteArray();
        const auto [start, length] =
            shown_selection(Text(content.constData(), size_t(content.size())),
                            edit->property(kSelStart).toInt(), edit->property(kSelLength).toInt());
        edit->set_selection(start, length);
      }
      break;
    case Prop::items:
      if (combo) {
        const QSignalBlocker quiet(combo);
        combo->clear();
        for (const Text& item : value_as_list(value)) combo->addItem(shown_text(item));
        // New items leave the current item as it was (none when it is no longer there).
        combo->setCurrentIndex(combo->property(kCurrentItem).toInt() - 1);
      }
      break;
    case Prop::current_item:
      if (combo) {
        const QSignalBlocker quiet(combo);
        combo->setProperty(kCurrentItem, value_as_int(value));
        combo->setCurrentIndex(value_as_int(value) - 1);
        combo->update();
      }
      break;
    case Prop::position:
      if (progress) progress->set_position(value_as_int(value));
      break;
    case Prop::maximum:
      if (progress) progress->set_maximum(value_as_int(value));
      break;
    case Prop::font:
    case Prop::font_size: {
      if (prop == Prop::font) {
        widget->setProperty(kFontFamily, shown_text(value_as_text_bytes(value)));
      } else {
        widget->setProperty(kFontSize, value_as_int(value));
      }
      const QFont font =
          kit_font(widget->property(kFontFamily).toString(), widget->property(kFontSize).toInt());
      if (edit) {
        edit->set_font(font);
      } else {
        widget->setFont(font);
      }
      break;
    }
    default:
      break;
  }
}

// --- Windows -------------------------------------------------------------------------------------
QWidget* QtRuntime::make_component(int32_t window, const ComponentDesign& part, QWidget* parent) {
  const ComponentAddress address{window, part.id};
  QWidget* widget = nullptr;
  bool clicks_from_filter = false;
  bool pointer_inside = false;  // the buttons are taken by an inner widget
  switch (part.kind) {
    case Kind::window:
    case Kind::window_ex:
      return nullptr;  // dresses the window; nothing of its own to show
    case Kind::button_ex:
    case Kind::superbutton_ex:
    case Kind::imagebutton_ex: {
      const auto style = part.kind == Kind::superbutton_ex   ? KitButton::Style::super
                         : part.kind == Kind::imagebutton_ex ? KitButton::Style::image
                                                             : KitButton::Style::plain;
      auto* b = new KitButton(style, parent);
      // The picture button does not flip its own state; the handler decides.
      connect(b, &QAbstractButton::clicked, this,
              [this, address] { user_event(address, Event::clicked); });
      widget = b;
      break;
    }
    case Kind::choicebox_ex: {
      auto* c = new KitCheckBox(parent);
      // Qt has already flipped the box: the model holds the new state before the handler runs.
      connect(c, &QAbstractButton::clicked, this, [this, address](bool checked) {
        user_write(address, Prop::checked, checked);
        user_event(address, Event::clicked);
      });
      widget = c;
      break;
    }
    case Kind::editbox_ex: {
      auto* e = new KitEdit(part.height >= 40, parent);
      connect(e, &KitEdit::edited, this, [this, address, e] {
        const Text content = model_text(e->content());
        e->setProperty(kContent, QByteArray(content.data(), qsizetype(content.size())));
        user_write(address, Prop::content, content);
        user_event(address, Event::content_changed);
      });
      e->set_pointer_filter(new UserEventFilter(
          e, [this, address](Event ev) { user_event(address, ev); }, false, true, true));
      pointer_inside = true;
      widget = e;
      break;
    }
    case Kind::combobox_ex: {
      auto* c = new KitCombo(parent);
      connect(c, &QComboBox::activated, this, [this, address, c](int index) {
        c->setProperty(kCurrentItem, index + 1);
        user_write(address, Prop::current_item, int32_t(index + 1));
        user_event(address, Event::item_chosen);
      });
      widget = c;
      break;
    }
    case Kind::progressbar_ex:
      widget = new KitProgress(parent);
      clicks_from_filter = true;
      break;
    case Kind::label_ex:
      widget = new KitLabel(parent);
      clicks_from_filter = true;
      break;
    case Kind::minutesbox_ex:
      widget = new KitGroupBox(parent);
      clicks_from_filter = true;
      break;
    default:
      // The runtime's standard kinds live in the model for the store's component saving; the
      // skinned window draws only the kit's kinds.
      return nullptr;
  }
  widget->setProperty(kVisible, true);
  widget->setProperty(kShown, true);
  widget->setProperty(kDisabled, false);
  widget->setProperty(kElementDisabled, false);
  widget->setProperty(kFontFamily, QString());
  widget->setProperty(kFontSize, 9);
  widget->setProperty(kSelStart, -1);
  widget->setProperty(kSelLength, 0);
  widget->setProperty(kCurrentItem, 0);
  widget->setFont(kit_font(QString(), 9));
  widget->setAttribute(Qt::WA_Hover);
  widget->installEventFilter(new UserEventFilter(
      widget, [this, address](Event ev) { user_event(address, ev); }, true, !pointer_inside,
      clicks_from_filter));
  return widget;
}

void QtRuntime::refresh_component(ComponentAddress address) {
  auto& entry = windows_[address.window];
  QWidget* widget = entry.components[address.component];
  const Kind kind = entry.kinds[address.component];
  if (widget == nullptr && kind != Kind::window_ex) return;
  static constexpr Prop kOrder[] = {Prop::font,
                                    Prop::font_size,
                                    Prop::left,
                                    Prop::top,
                                    Prop::width,
                                    Prop::height,
                                    Prop::caption,
                                    Prop::picture,
                                    Prop::picture_checked,
                                    Prop::checked,
                                    Prop::items,
                                    Prop::current_item,
                                    Prop::content,
                                    Prop::text_colour,
                                    Prop::selection_start,
                                    Prop::selection_length,
                                    Prop::maximum,
                                    Prop::position,
                                    Prop::skin_picture,
                                    Prop::icon,
                                    Prop::visible,
                                    Prop::element_shown,
                                    Prop::disabled,
                                    Prop::element_disabled};
  for (Prop prop : kOrder) {
    const Value value = model().get(address, prop);
    if (std::holds_alternative<std::monostate>(value)) continue;
    apply_component_property(address, widget, prop, value);
  }
}

int32_t QtRuntime::get_int_of(ComponentAddress address, Prop prop) {
  return value_as_int(model().get(address, prop));
}

int32_t QtRuntime::load_design_window(const WindowDesign& design,
                                      std::vector<EventBinding> handlers) {
  if (!on_ui_thread()) return 0;
  if (!model().create_window(design)) return 0;
  const int32_t number = design.number;
  WindowEntry& entry = windows_[number];
  auto* window = new SkinWindow();
  entry.widget = window;
  window->setWindowTitle(shown_text(design.title));
  window->set_skin(QPixmap());
  window->setGeometry(design.left, design.top, std::max(1, design.width),
                      std::max(1, design.height));

  // Group boxes first, so the components placed in them find their parent.
  std::vector<const ComponentDesign*> order;
  for (const ComponentDesign& part : design.components) order.push_back(&part);
  std::stable_partition(order.begin(), order.end(),
                        [](const ComponentDesign* p) { return p->parent == 0; });
  for (const ComponentDesign* part : order) {
    if (entry.kinds.count(part->id) != 0) continue;
    entry.kinds[part->id] = part->kind;
    QWidget* parent = window;
    if (part->parent != 0) {
      auto holder = entry.components.find(part->parent);
      if (holder != entry.components.end() && holder->second) parent = holder->second;
    }
    entry.components[part->id] = make_component(number, *part, parent);
  }
  // Stacking follows the design's order: later components lie above earlier ones.
  for (const ComponentDesign& part : design.components) {
    if (QWidget* w = entry.components[part.id]) w->raise();
  }
  window->minimise_button()->raise();
  window->close_button()->raise();
  for (const ComponentDesign& part : design.components) refresh_component({number, part.id});
  // The components take the skin's colours when the window is first painted (colours_changed).

  connect(window, &SkinWindow::close_requested, this, [this, number] { request_close(number); });
  connect(window, &SkinWindow::moved_by_user, this, [this, number] { sync_window_place(number); });
  connect(window, &SkinWindow::state_changed, this, [this, number] {
    auto it = windows_.find(number);
    if (it == windows_.end() || !it->second.widget) return;
    const Qt::WindowStates s = it->second.widget->windowState();
    const int32_t placement = (s & Qt::WindowMinimized) ? 2 : (s & Qt::WindowMaximized) ? 3 : 0;
    if (get_int_of({number, 0}, Prop::placement) != placement) {
      user_write({number, 0}, Prop::placement, placement);
    }
  });
  connect(window, &SkinWindow::colours_changed, this, [this, number](const Palette& colours) {
    auto it = windows_.find(number);
    if (it == windows_.end()) return;
    for (const auto& [id, widget] : it->second.components) {
      if (widget) set_kit_palette(widget, colours);
    }
  });

  // The window opens centred on the screen: at a design place near the top, the growth (which
  // moves the top up by half of what it grows) would push the title band off the screen.
  centre_window(number);
  bind_handlers(number, std::move(handlers));
  deliver_event({number, 0}, Event::window_created);
  flush_writes();
  auto it = windows_.find(number);
  if (it == windows_.end() || !it->second.widget) return 0;  // closed while being created
  if (get_int_of({number, 0}, Prop::visible) != 0) it->second.widget->show();
  return number;
}

void QtRuntime::centre_window(int32_t window) {
  auto it = windows_.find(window);
  if (it == windows_.end() || !it->second.widget) return;
  SkinWindow* w = it->second.widget;
  QScreen* screen = w->screen() != nullptr ? w->screen() : QGuiApplication::primaryScreen();
  if (screen == nullptr) return;
  const QRect area = screen->availableGeometry();
  const ComponentAddress self{window, 0};
  const int width = get_int_of(self, Prop::width);
  const int height = get_int_of(self, Prop::height);
  const int left = area.left() + (area.width() - width) / 2;
  const int top = area.top() + (area.height() - height) / 2;
  w->setGeometry(left, top, std::max(1, width), std::max(1, height));
  user_write(self, Prop::left, left);
  user_write(self, Prop::top, top);
}

void QtRuntime::sync_window_place(int32_t window) {
  auto it = windows_.find(window);
  if (it == windows_.end() || !it->second.widget) return;
  const QPoint at = it->second.widget->pos();
  user_write({window, 0}, Prop::left, at.x());
  user_write({window, 0}, Prop::top, at.y());
}

void QtRuntime::user_event(ComponentAddress address, Event event, int32_t argument) {
  if (windows_.count(address.window) == 0) return;
  deliver_event(address, event, argument);
}

void QtRuntime::request_close(int32_t window) {
  auto it = windows_.find(window);
  if (it == windows_.end()) return;
  // The program's answer is not asked for: the close always goes ahead.
  deliver_event({window, 0}, Event::close_query);
  destroy_window(window);
}

void QtRuntime::destroy_window(int32_t window) {
  auto it = windows_.find(window);
  if (it == windows_.end()) return;
  unbind_handlers(window);
  model().destroy_window(window);
  const intptr_t handle = window;
  for (auto& [name, timer] : timers_) {
    if (timer.window_handle == handle && timer.timer != nullptr) timer.timer->stop();
  }
  QPointer<SkinWindow> widget = it->second.widget;
  windows_.erase(it);
  if (widget) {
    widget->allow_close();
    widget->hide();
    widget->deleteLater();
  }
  if (tray_ != nullptr && tray_window_ == window) tray_->hide();
  if (windows_.empty() && main_loop_ != nullptr) main_loop_->quit();
}

void QtRuntime::close_design_window(int32_t window) {
  // After the event being handled: the destroy waits in the queue behind it.
  post([this, window] { destroy_window(window); });
}

void QtRuntime::run_message_loop() {
  if (!on_ui_thread() || windows_.empty()) return;
  QEventLoop loop;
  main_loop_ = &loop;
  loop.exec();
  main_loop_ = nullptr;
}

intptr_t QtRuntime::native_window_handle(int32_t window) {
  // Asked from workers too: the model (not the UI thread's window table) says what exists.
  return model().window_exists(window) ? static_cast<intptr_t>(window) : 0;
}

int32_t QtRuntime::window_of_handle(intptr_t handle) const {
  return windows_.count(static_cast<int32_t>(handle)) != 0 ? static_cast<int32_t>(handle) : 0;
}

SkinWindow* QtRuntime::window_widget(int32_t window) const {
  auto it = windows_.find(window);
  return it == windows_.end() ? nullptr : it->second.widget.data();
}

QWidget* QtRuntime::component_widget(ComponentAddress address) const {
  auto it = windows_.find(address.window);
  if (it == windows_.end()) return nullptr;
  if (address.component == 0) return it->second.widget.data();
  auto c = it->second.components.find(address.component);
  return c == it->second.components.end() ? nullptr : c->second.data();
}

bool QtRuntime::waits_for_screen(int32_t window) {
  auto it = windows_.find(window);
  if (it == windows_.end() || !it->second.widget) return false;
  return get_int_of({window, 0}, Prop::visible) != 0 && !window_on_screen(it->second.widget);
}

void QtRuntime::show_tray_icon(int32_t window, const Bytes& icon, const Text& tip) {
  on_ui([this, window, icon, tip] {
    auto it = windows_.find(window);
    if (it == windows_.end() || !it->second.widget) return;
    // Asked for while the window is being made (it is to be shown but is not on screen yet): the
    // icon follows as soon as the window is on screen, so that making it (and, without a session
    // bus, Qt's search for one) does not hold the window back.
    if (waits_for_screen(window)) {
      const bool scheduled = pending_tray_.has_value();
      pending_tray_ = PendingTray{window, icon, tip};
      if (!scheduled) {
        when_done_waiting(
            this, [this] { return pending_tray_ && waits_for_screen(pending_tray_->window); },
            [this] { put_up_pending_tray_icon(); });
      }
      return;
    }
    pending_tray_.reset();
    put_up_tray_icon(window, icon, tip);
  });
}

void QtRuntime::put_up_pending_tray_icon() {
  if (!pending_tray_) return;
  const PendingTray tray = std::move(*pending_tray_);
  pending_tray_.reset();
  auto it = windows_.find(tray.window);
  if (it == windows_.end() || !it->second.widget) return;  // the window went first
  put_up_tray_icon(tray.window, tray.icon, tray.tip);
}

void QtRuntime::put_up_tray_icon(int32_t window, const Bytes& icon, const Text& tip) {
  if (tray_ == nullptr) {
    tray_ = new QSystemTrayIcon(this);
    qApp->installEventFilter(new TrayClickFilter(tray_, [this](int code) {
      user_event({tray_window_, 0}, Event::tray_clicked, code);
    }));
    // Only where the icon is not Qt's own tray window (a desktop's tray service).
    connect(tray_, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) {
              int32_t code = 0;
              if (reason == QSystemTrayIcon::Trigger) code = 1;
              if (reason == QSystemTrayIcon::DoubleClick) code = 2;
              if (reason == QSystemTrayIcon::Context) code = 3;
              if (code != 0) user_event({tray_window_, 0}, Event::tray_clicked, code);
            });
  }
  tray_window_ = window;
  const QPixmap picture = pixmap_of(icon);
  tray_->setIcon(picture.isNull() ? default_icon() : QIcon(picture));
  tray_->setToolTip(shown_text(tip));
  tray_->show();
}

void QtRuntime::give_focus(int32_t window) {
  on_ui([this, window] {
    SkinWindow* w = window_widget(window);
    if (w == nullptr) return;
    w->raise();
    w->activateWindow();
    w->setFocus(Qt::ActiveWindowFocusReason);
    keep_modal_box_above(w);
  });
}

void QtRuntime::keep_modal_box_above(QWidget* owner) {
  // A modal box open over this window must stay above it whatever raised the window (a period's
  // end brings the window to the front while its early-end box is open); else the box is hidden
  // and the window, which takes no input while the box is open, looks frozen. Without a window
  // manager nobody else keeps the order, so the box is raised after its owner.
  QWidget* box = QApplication::activeModalWidget();
  if (box == nullptr || box == owner || !box->isVisible()) return;
  box->raise();
  box->activateWindow();
}

void QtRuntime::pump_pending_events() {
  if (!on_ui_thread()) return;
  QCoreApplication::sendPostedEvents();
  QCoreApplication::processEvents(QEventLoop::AllEvents);
}

// --- Selections ----------------------------------------------------------------------------------
std::pair<int, int> QtRuntime::shown_selection(const Text& content, int32_t byte_start,
                                               int32_t length) {
  if (byte_start < 0 || length <= 0 || static_cast<size_t>(byte_start) >= content.size()) {
    return {-1, 0};
  }
  const size_t size = content.size();
  // Shown position of a byte offset: one per character, a CR LF pair showing as one line feed.
  auto shown_position = [&](size_t offset) {
    int shown = 0;
    size_t pos = 0;
    while (pos < offset && pos < size) {
      const auto c = static_cast<unsigned char>(content[pos]);
      if (c == '\r' && pos + 1 < size && content[pos + 1] == '\n') {
        pos += 2;
      } else {
        pos += kit_char_length(content, pos);
      }
      ++shown;
    }
    return shown;
  };
  // The end: `length` characters on, counted as the kit counts them (CR and LF one each).
  size_t end = static_cast<size_t>(byte_start);
  for (int32_t i = 0; i < length && end < size; ++i) {
    end += kit_char_length(content, end);
  }
  const int start = shown_position(static_cast<size_t>(byte_start));
  return {start, shown_position(end) - start};
}

}  // namespace platform::qt
