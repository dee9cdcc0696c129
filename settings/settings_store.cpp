// The store object: creation, copying, opening in its storage modes, loading, saving, closing, the
// section of the typed operations, the edit queue and the class's message box.
#include "settings/settings_store.h"

#include <algorithm>

#include "platform/files.h"
#include "platform/held_file.h"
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
  // The copy holds the same file number and writes through to the same file. Whichever of the two
  // closes first closes the number for both: the other's writes then fail (numbers are never
  // given again), and the file is free for another open at once.
  other->held_file = held_file;
  other->unsynced_from = unsynced_from;
  other->unsynced_to = unsynced_to;
  other->hold_missing = hold_missing;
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
    // One last try for a change that has not reached the file yet; when it fails too, the record
    // of it stays beside the file for the next open.
    held_file_sync();
    close_open_file(held_file);
    held_file = 0;
  }
  clear_buffer(text_buffer);
  forget_section_cache();
  forget_held_file_marks();
  hold_missing = false;
}

bool SettingsStore::save() { return write_whole_file(loaded_name, get_buffer_bytes(text_buffer)); }

bool SettingsStore::load_file(const Text& name, bool keep_closed) {
  close();
  loaded_name = name;
  forget_section_cache();
  if (keep_closed) {
    load_file_into_buffer(text_buffer, name);
    index_loaded_text();
    held_file = 0;
    return true;
  }
  // One open and one read: the lock is taken on the descriptor that reads, and a change that a
  // killed process left half done is finished or dropped before the text is read.
  Bytes contents;
  HeldFileLoad load = open_held_file(name, contents);
  text_buffer.data = std::move(contents);
  held_file = load.file;
  hold_missing = held_file == 0;
  if (load.unsynced_from >= 0) {
    held_file_mark_rewrite(static_cast<int32_t>(load.unsynced_from) + 1);
    held_file_sync();
  }
  index_loaded_text();
  return held_file != 0;
}

void SettingsStore::index_loaded_text() {
  // Lookups follow a load: the sections are indexed in one pass now, like a parser's load, so
  // that the first lookup is as quick as the later ones.
  if (lookup_index_enabled) current_section_index();
}

void SettingsStore::reload() {
  // The result is not looked at: a file that cannot be read leaves the text as it was. A text read
  // whole from the file equals it.
  if (load_file_into_buffer(text_buffer, loaded_name)) forget_held_file_marks();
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

void SettingsStore::held_file_mark(int32_t position, int32_t old_count, int32_t new_count) {
  if (held_file == 0) return;
  int32_t to = old_count == new_count ? position + new_count : UNSYNCED_TO_END;
  unsynced_from = unsynced_from == -1 ? position : std::min(unsynced_from, position);
  unsynced_to = std::max(unsynced_to, to);
}

void SettingsStore::held_file_mark_rewrite(int32_t position) {
  if (held_file == 0) return;
  unsynced_from = unsynced_from == -1 ? position : std::min(unsynced_from, position);
  unsynced_to = UNSYNCED_TO_END;
}

bool SettingsStore::held_file_sync() {
  if (held_file == 0) return !hold_missing;
  if (unsynced_from == -1) return true;
  const std::string& text = text_buffer.data;
  const auto length = static_cast<int64_t>(text.size());
  const int64_t from = std::min<int64_t>(unsynced_from - 1, length);
  const int64_t to =
      unsynced_to == UNSYNCED_TO_END ? length : std::min<int64_t>(unsynced_to - 1, length);
  std::string_view bytes(text.data() + from, static_cast<size_t>(std::max<int64_t>(to - from, 0)));
  if (!write_held_file(held_file, from, bytes, length)) return false;
  forget_held_file_marks();
  return true;
}

bool SettingsStore::held_file_changed(int32_t position, int32_t old_count, int32_t new_count) {
  held_file_mark(position, old_count, new_count);
  return held_file_sync();
}

void SettingsStore::forget_held_file_marks() {
  unsynced_from = -1;
  unsynced_to = -1;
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
