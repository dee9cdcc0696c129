// What every kit widget shares as one component of a skinned window. The widget shows its
// component's writes as the runtime hands them over, reads the component model for whatever a write
// is shown together with, and hands the user's changes and actions back to the runtime. The model
// is the one place a component's state is kept: a widget keeps only what it draws.
#pragma once

#include <QFont>
#include <cstdint>

#include "platform/component_model.h"
#include "platform/qt/kit/palette.h"
#include "platform/runtime.h"

class QObject;
class QWidget;

namespace platform::qt {

// The runtime the kit's components belong to.
class KitHost {
 public:
  virtual Value model_value(ComponentAddress address, Prop prop) = 0;
  // The user changed what the widget already shows: written to the model, not sent back.
  virtual void user_write(ComponentAddress address, Prop prop, Value value) = 0;
  // The user did something the program's handlers hear of.
  virtual void user_event(ComponentAddress address, Event event, int32_t argument = 0) = 0;

 protected:
  ~KitHost() = default;
};

// Which component a widget shows, and in which runtime. A widget made without one only draws.
struct ComponentLink {
  KitHost* host = nullptr;
  ComponentAddress address;
};

class KitComponent {
 public:
  KitComponent(QWidget& widget, const ComponentLink& link) : widget_(widget), link_(link) {}
  virtual ~KitComponent() = default;
  KitComponent(const KitComponent&) = delete;
  KitComponent& operator=(const KitComponent&) = delete;

  QWidget& widget() { return widget_; }
  // Shows a write the model took: place, size, visibility, enabled state and font here, the rest
  // by the kind itself.
  void apply(Prop prop, const Value& value);
  virtual void set_palette(const Palette& palette) = 0;

 protected:
  virtual void apply_own(Prop prop, const Value& value) = 0;
  virtual void show_font(const QFont& font);
  // What every component does once made: the default font, hover tracking, and the kit's pointer
  // events its widget has no signal for (see watch_pointer).
  void take_part(bool presses, bool clicks);
  // A filter raising the pointer's comings and goings (with `hover`), the right button going down
  // (with `presses`) and a left click (with `clicks`) as the kit's events; owned by `owner`.
  QObject* pointer_watcher(QObject* owner, bool hover, bool presses, bool clicks);
  Value model_value(Prop prop) const;
  int32_t model_int(Prop prop) const { return value_as_int(model_value(prop)); }
  void user_write(Prop prop, Value value);
  void user_event(Event event);

 private:
  QWidget& widget_;
  ComponentLink link_;
};

}  // namespace platform::qt
