/*
 * Shows model writes on a kit widget and reports the user's pointer actions back to the runtime.
 * apply handles place, size, visibility, enabled state and font itself, reading the model for the
 * paired property each depends on, and hands every other property to the kind's apply_own.
 * take_part installs a PointerWatcher filter that turns Qt enter, leave, right-press and
 * left-release events into kit events through user_event. With no host in the link, model reads
 * give a default Value and writes and events are dropped.
 */
#include "platform/qt/kit/kit_component.h"

#include <QEvent>
#include <QMouseEvent>
#include <QWidget>
#include <algorithm>
#include <functional>
#include <utility>

#include "platform/qt/qt_text.h"

namespace platform::qt {
namespace {

// Raises kit events for the pointer; it stops no event except a right press it has reported.
class PointerWatcher : public QObject {
 public:
  PointerWatcher(QObject* parent, std::function<void(Event)> raise, bool hover, bool presses,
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
        // A left release counts as a click wherever it happens: the filter checks no position.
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

}  // namespace

void KitComponent::apply(Prop prop, const Value& value) {
  switch (prop) {
    case Prop::left:
      widget_.move(value_as_int(value), widget_.y());
      break;
    case Prop::top:
      widget_.move(widget_.x(), value_as_int(value));
      break;
    case Prop::width:
      // A negative width or height is clamped to 0.
      widget_.resize(std::max(0, value_as_int(value)), widget_.height());
      break;
    case Prop::height:
      widget_.resize(widget_.width(), std::max(0, value_as_int(value)));
      break;
    case Prop::visible:
    // Shown only when both flags are on: the written value for its own flag, the model for the
    // other. For example, visible = 1 with element_shown 0 in the model keeps the widget hidden.
    case Prop::element_shown: {
      const Prop other = prop == Prop::visible ? Prop::element_shown : Prop::visible;
      widget_.setVisible(value_as_bool(value) && model_int(other) != 0);
      break;
    }
    case Prop::disabled:
    // Enabled only when neither flag is set: the written one must be false and the other must be
    // zero in the model.
    case Prop::element_disabled: {
      const Prop other = prop == Prop::disabled ? Prop::element_disabled : Prop::disabled;
      widget_.setEnabled(!value_as_bool(value) && model_int(other) == 0);
      break;
    }
    case Prop::font:
      // Family and size are shown together: a font write takes its size from the model, and a size
      // write takes its family from the model.
      show_font(kit_font(shown_text(value_as_text_bytes(value)), model_int(Prop::font_size)));
      break;
    case Prop::font_size:
      show_font(
          kit_font(shown_text(value_as_text_bytes(model_value(Prop::font))), value_as_int(value)));
      break;
    default:
      apply_own(prop, value);
      break;
  }
}

void KitComponent::show_font(const QFont& font) { widget_.setFont(font); }

void KitComponent::take_part(bool presses, bool clicks) {
  widget_.setFont(kit_font(QString(), 9));
  widget_.setAttribute(Qt::WA_Hover);
  widget_.installEventFilter(pointer_watcher(&widget_, true, presses, clicks));
}

QObject* KitComponent::pointer_watcher(QObject* owner, bool hover, bool presses, bool clicks) {
  // The filter calls back into this component, so owner must not outlive it.
  return new PointerWatcher(
      owner, [this](Event event) { user_event(event); }, hover, presses, clicks);
}

Value KitComponent::model_value(Prop prop) const {
  return link_.host != nullptr ? link_.host->model_value(link_.address, prop) : Value();
}

void KitComponent::user_write(Prop prop, Value value) {
  if (link_.host != nullptr) link_.host->user_write(link_.address, prop, std::move(value));
}

void KitComponent::user_event(Event event) {
  if (link_.host != nullptr) link_.host->user_event(link_.address, event);
}

}  // namespace platform::qt
