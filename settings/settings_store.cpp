// The store object: creation, copying, opening in its storage modes, loading, saving, closing, the
// section of the typed operations, the edit queue and the class's message box.
#include "settings/settings_store.h"

#include "platform/files.h"
#include "platform/ui_hooks.h"

namespace settings {

using namespace platform;

SettingsStore* create_settings_object() { return new SettingsStore(); }

SettingsStore::~SettingsStore() {
  // destroy() has normally run; a store deleted without it must still let go of its file.
  if (held_file != 0) close_open_file(held_file);
  held_file = 0;
}

void SettingsStore::destroy() {
  close();
  clear_buffer(text_buffer);
  text_buffer.data.shrink_to_fit();
  loaded_name.clear();
  cached_section.clear();
  file_name.clear();
  current_section.clear();
  registry_path.clear();
  pending_operations.clear();
  forget_section_cache();
}

SettingsStore* SettingsStore::copy() {
  auto* other = new SettingsStore();
  other->text_buffer = text_buffer;
  // The copy becomes a second holder of the same open file: it writes through to the same file,
  // and the file stays open until the last holder closes it, so neither ever writes to a file
  // number that has been closed.
  other->held_file = held_file != 0 ? share_open_file(held_file) : 0;
  other->loaded_name = loaded_name;
  other->busy = busy;
  other->pending_operations = pending_operations;
  other->wait_flag = wait_flag;
  other->cached_section = cached_section;
  other->cached_header_pos = cached_header_pos;
  other->cached_header_end = cached_header_end;
  other->cache_hit = cache_hit;
  other->file_name = file_name;
  other->current_section = current_section;
  other->storage_mode = storage_mode;
  other->registry_path = registry_path;
  return other;
}

void SettingsStore::close() {
  if (held_file != 0) {
    close_open_file(held_file);
    held_file = 0;
  }
  clear_buffer(text_buffer);
  forget_section_cache();
}

bool SettingsStore::save() { return write_whole_file(loaded_name, get_buffer_bytes(text_buffer)); }

bool SettingsStore::load_file(const Text& name, bool keep_closed) {
  close();
  loaded_name = name;
  load_file_into_buffer(text_buffer, name);
  forget_section_cache();
  if (keep_closed) {
    held_file = 0;
    return true;
  }
  held_file = open_file_shared(name, FILE_MODE_READ_WRITE_CREATE, FILE_SHARE_DENY_WRITE);
  return held_file != 0;
}

void SettingsStore::reload() {
  // The result is not looked at: a file that cannot be read leaves the text as it was.
  load_file_into_buffer(text_buffer, loaded_name);
  forget_section_cache();
}

bool SettingsStore::open(const Text& name, int32_t mode) {
  file_name = name;
  storage_mode = mode;
  if (mode == STORAGE_REGISTRY) return true;
  return load_file(file_name, mode == STORAGE_FILE_LOADED);
}

void SettingsStore::select_section(const Text& name) {
  static const Text prefix = gbk("澄枫软件\\");
  current_section = name;
  registry_path = prefix + file_base_name(file_name) + "\\" + name + "\\";
}

Text SettingsStore::get_file_name() { return file_name; }

int32_t SettingsStore::run_pending_operations() {
  if (pending_operations.empty()) return RESULT_FAILED;
  busy = 1;
  // The texts are copied out: the operation may let events run that append to the queue.
  PendingOperation op = pending_operations.front();
  auto text = [&op](size_t i) { return i < op.texts.size() ? op.texts[i] : Text(); };
  int32_t result = RESULT_FAILED;
  switch (op.kind) {
    case OP_WRITE:
      result = write_value(text(0), text(1), text(2), true);
      break;
    case OP_DELETE:
      result = delete_key_or_section(text(0), text(1), true);
      break;
    case OP_RENAME_SECTION:
      result = rename_section(text(0), text(1), true);
      break;
    case OP_RENAME_KEY:
      result = rename_key(text(0), text(1), text(2), true);
      break;
    default:
      break;
  }
  // The first record is the one just carried out: operations that arrived meanwhile were
  // appended behind it. (A handler that closed or destroyed the store may have emptied the queue.)
  if (!pending_operations.empty()) pending_operations.erase(pending_operations.begin());
  busy = 0;
  run_pending_operations();
  return result;
}

int32_t SettingsStore::enter_queue(int32_t kind, std::vector<Text> texts) {
  pending_operations.push_back(PendingOperation{kind, std::move(texts)});
  if (busy != 0) return RESULT_QUEUED;
  return run_pending_operations();
}

void SettingsStore::forget_section_cache() {
  ++text_generation;  // called wherever the text is replaced or edited other than by write_value
  cached_section.clear();
  cached_header_pos = -1;
  cached_header_end = -1;
  cache_hit = 0;
}

void SettingsStore::held_file_delete(int32_t position, int32_t count) {
  if (held_file == 0) return;
  set_file_position(held_file, position - 1);
  delete_file_bytes(held_file, count);
}

void SettingsStore::held_file_insert(int32_t position, std::string_view bytes) {
  if (held_file == 0) return;
  set_file_position(held_file, position - 1);
  insert_file_bytes(held_file, bytes);
}

void SettingsStore::held_file_replace(int32_t position, int32_t count, std::string_view bytes) {
  held_file_delete(position, count);
  if (!bytes.empty()) held_file_insert(position, bytes);
}

void SettingsStore::held_file_append(std::string_view bytes) {
  if (held_file == 0) return;
  set_file_position_end(held_file);
  insert_file_bytes(held_file, bytes);
}

Text file_base_name(const Text& path) {
  int32_t p = find_last_path_separator(path);
  Text base = p == -1 ? path : trailing_text(path, text_byte_count(path) - p);
  int32_t q = find_last_in_text(base, ".");
  return q == -1 ? base : leading_text(base, q - 1);
}

Text directory_of(const Text& path) {
  int32_t p = find_last_path_separator(path);
  return p == -1 ? Text() : leading_text(path, p - 1);
}

void show_settings_message(const Text& text, int32_t flags, const Text& title) {
  static const Text default_title = gbk("澄枫：");
  if ((flags & (16 | 32 | 64)) == 0) flags += 64;  // no icon asked for: the information icon
  flags |= 4096;                                   // system modal
  show_message_box(text, flags, title.empty() ? default_title : title);
}

}  // namespace settings
