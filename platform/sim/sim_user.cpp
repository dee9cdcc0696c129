// The simulated runtime's scripted user: what a test does as the user, delivered at once on the
// calling thread as the real message loop would, and the answers it gives to the dialogs.
#include "platform/sim/sim_runtime.h"
#include "platform/sim/sim_runtime_impl.h"

namespace platform::sim {

void SimRuntime::click(ComponentAddress address) {
  // A ChoiceboxEx's checked value is flipped before the click is delivered, so the clicked handler
  // already reads the new state.
  if (model().kind(address) == Kind::choicebox_ex) {
    model().set(address, Prop::checked, !value_as_bool(model().get(address, Prop::checked)));
  }
  impl_->deliver(address, Event::clicked);
}

void SimRuntime::right_click(ComponentAddress address) {
  impl_->deliver(address, Event::right_button_down);
}

void SimRuntime::hover_in(ComponentAddress address) {
  impl_->deliver(address, Event::mouse_entered);
}

void SimRuntime::hover_out(ComponentAddress address) { impl_->deliver(address, Event::mouse_left); }

// The whole content goes in as one model write, and a single content_changed follows it.
void SimRuntime::edit(ComponentAddress address, const Text& content) {
  model().set(address, Prop::content, content);
  impl_->deliver(address, Event::content_changed);
}

void SimRuntime::type_keys(ComponentAddress address, const Text& text) {
  // Each step rereads the current content, so if a handler changes the box during one keystroke's
  // event, the next character is appended to that change. Example: typing "ab" into "x" writes
  // "xa", then "xab".
  for (size_t pos = 0; pos < text.size();) {
    const size_t length = kit_char_length(text, pos);
    Text content = value_as_text_bytes(model().get(address, Prop::content));
    content += text.substr(pos, length);
    model().set(address, Prop::content, content);
    impl_->deliver(address, Event::content_changed);
    pos += length;
  }
}

void SimRuntime::choose_item(ComponentAddress address, int32_t item) {
  model().set(address, Prop::current_item, item);
  impl_->deliver(address, Event::item_chosen);
}

void SimRuntime::tray_click(int32_t window, int32_t code) {
  // Window events go to the window's own address, element 0, and the click code travels as the
  // event's argument.
  impl_->deliver({window, 0}, Event::tray_clicked, code);
}

void SimRuntime::request_close(int32_t window) {
  // Closing a window that no longer exists does nothing, so a second request delivers no second
  // close_query.
  if (!model().window_exists(window)) return;
  impl_->deliver({window, 0}, Event::close_query);
  impl_->destroy_window(window);
}

// Only the placement write happens here; no event is delivered.
void SimRuntime::minimise(int32_t window) { model().set({window, 0}, Prop::placement, int32_t{2}); }

// --- The dialogs: recorded, then answered by the test --------------------------------------------

int32_t SimRuntime::exui_gaojixinxikuangEX_qitamingling(int32_t owner_window, const Text& text,
                                                        const Bytes& picture, const Bytes& icon,
                                                        const Text& title, const Bytes& swatch,
                                                        const Text& first_button,
                                                        const Text& second_button) {
  MessageBoxExCall call{owner_window, text,   picture,      icon,
                        title,        swatch, first_button, second_button};
  // Each dialog is recorded before the test's answer runs, so an answer callback that reads the
  // record already sees its own call.
  impl_->effects.add_message_box_ex(call);
  return on_message_box_ex ? on_message_box_ex(call) : 2;
}

int32_t SimRuntime::show_message_box(const Text& text, int32_t flags,
                                     const std::optional<Text>& title) {
  MessageBoxCall call{text, flags, title};
  impl_->effects.add_message_box(call);
  return on_message_box ? on_message_box(call) : 1;
}

Text SimRuntime::open_file_dialog(intptr_t owner, const Text& initial_folder, const Text& title,
                                  const std::vector<FileFilter>& filters) {
  FileDialogCall call{owner, initial_folder, title, filters};
  impl_->effects.add_file_dialog(call);
  return on_file_dialog ? on_file_dialog(call) : Text();
}

}  // namespace platform::sim
