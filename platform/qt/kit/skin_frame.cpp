/*
 * Applies writes to the skin-frame component on its window. Picture, icon and caption go straight
 * across; any write to place, size or visibility recomputes the emblem's rectangle from the model.
 */
#include "platform/qt/kit/skin_frame.h"

#include "platform/qt/lazy_picture.h"
#include "platform/qt/qt_text.h"
#include "platform/qt/skin_window.h"

namespace platform::qt {

void apply_skin_frame_write(SkinWindow& window, KitHost& host, ComponentAddress address, Prop prop,
                            const Value& value) {
  auto model_int = [&](Prop p) { return value_as_int(host.model_value(address, p)); };
  switch (prop) {
    case Prop::skin_picture:
      window.set_skin(LazyPicture(value_as_text_bytes(value)));
      break;
    case Prop::icon:
      window.set_icon(LazyPicture(value_as_text_bytes(value)));
      break;
    case Prop::caption:
      window.set_caption(shown_text(value_as_text_bytes(value)));
      break;
    case Prop::left:
    case Prop::width:
    case Prop::height:
    case Prop::visible:
    case Prop::element_shown: {
      // Read from the model, which has taken this write, so each of these properties gives the
      // same rectangle. A hidden frame gives an empty one, and the top is always 0.
      const bool shown = model_int(Prop::visible) != 0 && model_int(Prop::element_shown) != 0;
      window.set_emblem_place(
          shown ? QRect(model_int(Prop::left), 0, model_int(Prop::width), model_int(Prop::height))
                : QRect());
      break;
    }
    default:
      break;
  }
}

}  // namespace platform::qt
