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

#include "platform/qt/kit/make_component.h"
#include "platform/qt/kit/palette.h"
#include "platform/qt/kit/skin_frame.h"
#include "platform/qt/qt_text.h"
#include "platform/qt/skin_window.h"
#include "platform/qt/sound_player.h"
#include "platform/qt/tray_clicks.h"
#include "platform/qt/wait_for_screen.h"
#include "platform/qt/wayland_session.h"
#include "platform/qt/x11_window_state.h"

namespace platform::qt {
namespace {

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
  apply_component_write(address, prop, value);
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

void QtRuntime::apply_component_write(ComponentAddress address, Prop prop, const Value& value) {
  WindowEntry& entry = windows_[address.window];
  auto c = entry.components.find(address.component);
  if (c == entry.components.end()) return;
  if (c->second.kind == Kind::window_ex) {
    apply_skin_frame_write(*entry.widget, *this, address, prop, value);
  } else if (c->second.widget) {
    c->second.shown->apply(prop, value);
  }
}

Value QtRuntime::model_value(ComponentAddress address, Prop prop) {
  return model().get(address, prop);
}

void QtRuntime::refresh_component(ComponentAddress address) {
  const auto& components = windows_[address.window].components;
  auto c = components.find(address.component);
  if (c == components.end() || (!c->second.widget && c->second.kind != Kind::window_ex)) return;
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
    apply_component_write(address, prop, value);
  }
}

int32_t QtRuntime::get_int_of(ComponentAddress address, Prop prop) {
  return value_as_int(model().get(address, prop));
}

// --- Windows -------------------------------------------------------------------------------------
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

  make_components(number, design);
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
    for (const auto& [id, component] : it->second.components) {
      if (component.widget) component.shown->set_palette(colours);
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

void QtRuntime::make_components(int32_t number, const WindowDesign& design) {
  WindowEntry& entry = windows_[number];
  // Group boxes first, so the components placed in them find their parent.
  std::vector<const ComponentDesign*> order;
  for (const ComponentDesign& part : design.components) order.push_back(&part);
  std::stable_partition(order.begin(), order.end(),
                        [](const ComponentDesign* p) { return p->parent == 0; });
  for (const ComponentDesign* part : order) {
    if (entry.components.count(part->id) != 0) continue;
    QWidget* parent = entry.widget;
    if (part->parent != 0) {
      auto holder = entry.components.find(part->parent);
      if (holder != entry.components.end() && holder->second.widget) {
        parent = holder->second.widget;
      }
    }
    ComponentEntry& component = entry.components[part->id];
    component.kind = part->kind;
    component.shown = make_kit_component(*part, ComponentLink{this, {number, part->id}}, parent);
    if (component.shown != nullptr) component.widget = &component.shown->widget();
  }
  // Stacking follows the design's order: later components lie above earlier ones.
  for (const ComponentDesign& part : design.components) {
    if (QWidget* w = entry.components[part.id].widget) w->raise();
  }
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
  return c == it->second.components.end() ? nullptr : c->second.widget.data();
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

}  // namespace platform::qt
