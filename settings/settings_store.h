// The settings store: one INI-style settings text kept in memory byte for byte as in the settings
// file. In the held mode the file stays open (others may read it, not write it) and every change of
// the text is repeated in it at once, at the same offsets, so the file always equals the text.
//
// Texts are GBK byte strings; positions in the settings text count bytes from 1. Nothing throws:
// operations report by their results.
#pragma once

#include <climits>
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/byte_buffer.h"
#include "platform/text.h"
#include "platform/text_operations.h"
#include "platform/value_texts.h"
#include "settings/component_refs.h"
#include "settings/section_index.h"

namespace settings {

using platform::Bytes;
using platform::DateTime;
using platform::Text;

// Storage modes (open).
inline constexpr int32_t STORAGE_FILE_HELD = 0;    // load the file and hold it; write through
inline constexpr int32_t STORAGE_FILE_LOADED = 1;  // load the file; changes stay in the text
inline constexpr int32_t STORAGE_REGISTRY = 2;     // typed values go to the registry

// Results of the edit operations.
inline constexpr int32_t RESULT_OK = 0;
inline constexpr int32_t RESULT_NO_SECTION = 1;
inline constexpr int32_t RESULT_NO_KEY = 2;
inline constexpr int32_t RESULT_QUEUED = 3;
inline constexpr int32_t RESULT_FAILED = -1;

// Kinds of queued edits.
inline constexpr int32_t OP_WRITE = 0;           // section, key, value
inline constexpr int32_t OP_DELETE = 1;          // section, key
inline constexpr int32_t OP_RENAME_SECTION = 2;  // section, new name
inline constexpr int32_t OP_RENAME_KEY = 3;      // section, key, new key

struct PendingOperation {
  int32_t kind = OP_WRITE;
  std::vector<Text> texts;
};

class SettingsStore {
 public:
  SettingsStore() = default;
  SettingsStore(const SettingsStore&) = delete;
  SettingsStore& operator=(const SettingsStore&) = delete;

  // --- The table of operations, in its fixed order ---------------------------------------------
  virtual void destroy();
  virtual SettingsStore* copy();
  virtual void close();
  virtual bool save();
  virtual bool load_file(const Text& name, bool keep_closed = false);
  virtual void reload();
  virtual int32_t run_pending_operations();
  virtual int32_t write_value(const Text& section, const Text& key, const Text& value,
                              bool immediate = false);
  virtual Text read_value(const Text& section, const Text& key, const Text& default_value = Text(),
                          bool empty_is_default = false);
  virtual int32_t find_section_header_between(int32_t from, int32_t to);
  virtual int32_t list_sections_with_key(const Text& key, std::vector<Text>& names);
  virtual int32_t list_keys_with_value(const Text& value, std::vector<Text>& keys,
                                       const Text& section = Text());
  virtual bool save_as(const Text& name = Text());
  virtual int32_t list_sections(std::vector<Text>& names, const Text& must_contain = Text(),
                                const Text& must_not_contain = Text());
  virtual int32_t list_keys(std::vector<Text>& keys, const Text& key_contains = Text(),
                            const Text& key_excludes = Text(), const Text& section = Text(),
                            const Text& section_contains = Text(),
                            const Text& section_excludes = Text());
  virtual int32_t delete_key_or_section(const Text& section, const Text& key = Text(),
                                        bool immediate = false);
  virtual int32_t rename_section(const Text& section, const Text& new_name, bool immediate = false);
  virtual int32_t rename_key(const Text& section, const Text& key, const Text& new_key,
                             bool immediate = false);
  virtual Text get_all_text();
  virtual void set_all_text(const Text& text, bool append = false);
  virtual void set_wait_flag();
  virtual Text save_or_restore_components(
      WindowAddress window, bool restore = false, const Text& section = Text(),
      std::optional<ComponentSearchHandle> search_handle = std::nullopt,
      const std::vector<Text>& excluded_names = {},
      const std::vector<NativeWindowHandle>& excluded_parents = {}, bool combo_lists = false,
      bool combo_texts = false, bool reserved_option = false, bool fingerprint = false);
  virtual Text dump_check_list(ComponentAddress control);
  virtual bool has_listed_parent(NativeWindowHandle handle,
                                 const std::vector<NativeWindowHandle>& parents);
  virtual bool open(const Text& name, int32_t storage_mode = STORAGE_FILE_HELD);
  virtual void select_section(const Text& name);
  virtual Bytes read_bytes_value(const Text& key, const Bytes& default_bytes = Bytes());
  virtual bool write_bytes_value(const Text& key, const Bytes& bytes);
  virtual bool write_text(const Text& key, const Text& text);
  virtual Text read_text(const Text& key, const Text& default_text = Text());
  virtual bool write_number(const Text& key, double number);
  virtual double read_number(const Text& key, double default_number = 0);
  virtual bool write_bool(const Text& key, bool value);
  virtual bool read_bool(const Text& key, bool default_value = false);
  virtual bool read_bool_default_true(const Text& key, bool default_value = false);
  virtual bool write_time(const Text& key, DateTime value);
  virtual DateTime read_time(const Text& key, DateTime default_value = DateTime());
  virtual bool save_component_bool_by_property0(ComponentAddress component);
  virtual bool load_component_bool_by_property0(ComponentAddress component);
  virtual bool save_check_box(ComponentAddress component);
  virtual bool load_check_box(ComponentAddress component);
  virtual bool save_component_text(ComponentAddress component, bool bytes_mode = false);
  virtual void load_component_text(ComponentAddress component, bool bytes_mode = false);
  virtual void save_check_list_box(ComponentAddress component, bool with_states = true);
  virtual void load_check_list_box(ComponentAddress component, bool with_states = true);
  virtual bool save_tree_list(ComponentAddress component);
  virtual void load_tree_list(ComponentAddress component);
  virtual bool save_combo_list(ComponentAddress component);
  virtual void load_combo_list(ComponentAddress component);
  virtual void save_list_box(ComponentAddress component, bool with_selection = true);
  virtual void load_list_box(ComponentAddress component, bool with_selection = true);
  virtual bool save_combo_selection(ComponentAddress component);
  virtual void load_combo_selection(ComponentAddress component);
  virtual bool save_combo_text(ComponentAddress component);
  virtual void load_combo_text(ComponentAddress component);
  virtual bool save_component_tag(ComponentAddress component, bool bytes_mode = false);
  virtual void load_component_tag(ComponentAddress component, bool bytes_mode = false);
  virtual bool save_colour_picker(ComponentAddress component);
  virtual void load_colour_picker(ComponentAddress component);
  virtual bool save_radio_button(ComponentAddress component);
  virtual bool load_radio_button(ComponentAddress component);
  virtual void save_window_size(WindowAddress window, const Text& window_name = Text());
  virtual void load_window_size(WindowAddress window, const Text& window_name = Text());
  virtual Text get_file_name();
  // Declared after the table so the table keeps its order; releases what destroy() would.
  virtual ~SettingsStore();

  // --- Fields ------------------------------------------------------------------------------------
  platform::ByteBuffer text_buffer;  // the whole settings text, bytes exactly as in the file
  int32_t held_file = 0;             // file number of the held settings file; 0 when none
  Text loaded_name;                  // the name last given to load_file
  int32_t busy = 0;                  // 1 while run_pending_operations carries out an operation
  std::vector<PendingOperation> pending_operations;  // the edit queue, first in first out
  int32_t wait_flag = 0;
  Text cached_section;             // the section write_value or read_value looked up last
  int32_t cached_header_pos = -1;  // its "[" (from 1); -1 when not found or nothing cached
  int32_t cached_header_end = -1;  // its "]"; -1 until the header passed the line-start test
  int32_t cache_hit = 0;           // 1 when the last lookup was served from the cache
  Text file_name;                  // the name given to open
  Text current_section;            // the section of the typed operations
  int32_t storage_mode = STORAGE_FILE_HELD;
  Text registry_path;  // "澄枫软件\" + base name of file_name + "\" + current_section + "\"
  // Counts the changes of text_buffer, so that what was found in the text can tell whether it still
  // stands there.
  uint64_t text_generation = 0;
  // False: every lookup searches the text as it stands, without the section index and the key
  // positions (the two must give the same results).
  bool lookup_index_enabled = true;

 protected:
  // Whenever the text changes other than through write_value, the cached header positions may no
  // longer hold the section's header, so the cache is dropped.
  void forget_section_cache();
  // Enters an edit into the queue and runs the queue when it is idle.
  int32_t enter_queue(int32_t kind, std::vector<Text> texts);
  // The held file follows the text. Each change of the text is marked here first: the `old_count`
  // bytes at the 1-based `position` became `new_count` bytes. held_file_sync then writes what the
  // marks cover in one write from the text itself (only the changed bytes when the length stayed,
  // else everything from the first mark to the end). It gives false when that did not reach the
  // file, also when a hold was asked for and not had or the held file has been closed; the marks
  // then stay, so the next sync starts from the earliest byte the file may lack.
  void held_file_mark(int32_t position, int32_t old_count, int32_t new_count);
  bool held_file_sync();
  // The file must be written again from `position` to the end, whatever it holds now.
  void held_file_mark_rewrite(int32_t position);
  // Both at once, for an edit that makes one change.
  bool held_file_changed(int32_t position, int32_t old_count, int32_t new_count);

 private:
  // Section lookup shared by write_value and read_value, through the section cache. Gives the
  // header's "[" and "]" when found; NOT_AT_LINE_START moves start past a match that stands at no
  // line start, for the caller to search again.
  enum class Lookup { FOUND, NOT_FOUND, NOT_AT_LINE_START };
  Lookup find_section(const Text& section, int32_t& start, int32_t& header_pos,
                      int32_t& header_end);
  int32_t find_key_line(const Text& key, int32_t header_end);
  // The value of the key whose line's CR LF is at k0: its first position and its length in bytes
  // (to the next CR LF, or to the end of the text).
  void value_range(int32_t k0, const Text& key, int32_t& start, int32_t& count);
  // The byte-value file of a key; empty when the section or key would leave the "inibin" folder.
  Text byte_file_path(const Text& key) const;
  Text read_typed(const Text& key, const Text& default_text);
  bool write_typed(const Text& key, const Text& value_text);
  void forget_held_file_marks();

  // What the held file may lack of the text: positions from unsynced_from (from 1) up to, not
  // including, unsynced_to; UNSYNCED_TO_END when the text's length changed, so that the file must
  // be written to the end. unsynced_from is -1 when the file equals the text.
  static constexpr int32_t UNSYNCED_TO_END = INT32_MAX;
  int32_t unsynced_from = -1;
  int32_t unsynced_to = -1;
  // load_file was asked to hold the file and could not (another copy holds it, it is read-only,
  // ...): edits still change the text but report that they did not reach the file.
  bool hold_missing = false;

  // The key lookup by plain searches of the text.
  int32_t search_key_line(const Text& key, int32_t header_end);
  // Whether the section index describes the text as it is now.
  bool index_ready() const;
  // Builds the section index of a text just loaded.
  void index_loaded_text();
  // The section index, built from the text when it is not current.
  const SectionIndex& current_section_index();
  // The first real header's CR LF after a section's "]" at header_end (INT32_MAX when none): no key
  // line of the section starts after it.
  int32_t section_key_limit(int32_t header_end);
  // write_value changed the text: `removed` bytes at position `at` gave way to `inserted` (a
  // value), a key line was inserted, or a header appended. The index and the key positions follow
  // the change when it cannot have made or unmade a name, a real header or a key line (for a
  // value: `followable`, from value_change_followable before the change); otherwise they are built
  // again at the next lookup.
  void follow_value_change(int32_t at, int32_t removed, int32_t inserted, bool followable);
  static bool value_change_followable(std::string_view removed, std::string_view inserted);
  // Moves what the index and the key positions of the text before the change (`before`,
  // `old_length`) found at or after `at` by `delta` bytes.
  void shift_lookups(uint64_t before, size_t old_length, int32_t at, int32_t delta);
  // The key line went in at `at` as the missing key's line of the section whose "]" is at
  // header_end.
  void follow_key_line_insert(int32_t at, const Text& key, char last_byte_before,
                              int32_t header_end);
  // A key's line, its CR LF at `from` and `count` bytes in all, is about to be deleted: whether
  // the index and the key positions can follow the delete in place (it can make or unmake no
  // name, real header or key line), rather than be built again.
  bool may_follow_key_line_delete(int32_t from, int32_t count) const;
  // The line was deleted from the text of generation `before`, the key's own line among them.
  void follow_key_line_delete(uint64_t before, int32_t from, int32_t count, const Text& key);
  void follow_section_append(const Text& section, int32_t header_pos, char last_byte_before);
  // Bytes were added after the old text's last byte, a "]", beginning with CR LF: a last line
  // "[" ... "]" right after a CR LF is a real header now, which the current index records.
  void follow_last_line_ended(size_t old_length);
  // The listings answered from the section index: false when the index cannot answer for sure
  // (see settings_store_lists.cpp), and the caller walks the text instead.
  bool listing_from_index_possible() const;
  bool list_sections_from_index(std::vector<Text>& names, const Text& must_contain,
                                const Text& must_not_contain);
  bool list_keys_from_index(std::vector<Text>& keys, const Text& key_contains,
                            const Text& key_excludes, const Text& section,
                            const Text& section_contains, const Text& section_excludes);
  SectionIndex section_index_;
  uint64_t searched_generation_ = UINT64_MAX;  // the text last searched without the index
  KeyPositions key_positions_;
};

// Makes a new store with every field at its value at creation. The caller keeps it (the program
// holds it in its global `settings`) and ends it with destroy() and then delete.
SettingsStore* create_settings_object();
// The path's last component (after "\" or "/") without its extension.
Text file_base_name(const Text& path);
// The text before the last "\" or "/" of the path, or the empty text when it holds none.
Text directory_of(const Text& path);
// The class's standard message box: the information icon unless an icon is asked for, always
// system modal, titled "澄枫：" unless a title is given.
void show_settings_message(const Text& text, int32_t flags = 0, const Text& title = Text());
// The standard CRC-32 (IEEE 802.3, zlib, PNG) of the bytes as upper-case hexadecimal digits without
// leading zeros; "" for no bytes.
Text crc32_hex(std::string_view bytes);
// The direct parent window of a native window; 0 when it has none.
NativeWindowHandle get_parent_window(NativeWindowHandle handle);

}  // namespace settings
