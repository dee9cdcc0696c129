// The store object: creation, storage modes, close, save, reload, copy, names and the message box.
#include "store_fixture.h"

namespace settings::testing {
namespace {

using platform::gbk;

// A store from the fixture starts with no text, no held file and no queued operations. Both cached
// header positions start at -1 rather than 0, and the storage mode defaults to the held-file mode.
TEST_F(StoreTest, ANewStoreHoldsItsCreationValues) {
  const SettingsStore& s = *store_;
  EXPECT_TRUE(s.text_buffer.data.empty());
  EXPECT_EQ(s.held_file, 0);
  EXPECT_EQ(s.busy, 0);
  EXPECT_EQ(s.wait_flag, 0);
  EXPECT_EQ(s.cached_header_pos, -1);
  EXPECT_EQ(s.cached_header_end, -1);
  EXPECT_EQ(s.cache_hit, 0);
  EXPECT_EQ(s.storage_mode, STORAGE_FILE_HELD);
  EXPECT_TRUE(s.loaded_name.empty() && s.file_name.empty() && s.current_section.empty() &&
              s.registry_path.empty() && s.cached_section.empty() && s.pending_operations.empty());
}

TEST_F(StoreTest, OpeningAMissingFileCreatesItEmptyAndHoldsIt) {
  Text p = path(platform::gbk("澄枫·劳逸钟.ini"));
  EXPECT_TRUE(store_->open(p));
  EXPECT_NE(store_->held_file, 0);
  EXPECT_TRUE(std::filesystem::exists(dir_ + "/澄枫·劳逸钟.ini"));
  EXPECT_EQ(text_of(*store_), "");
  EXPECT_EQ(store_->get_file_name(), p);
  EXPECT_EQ(store_->loaded_name, p);
  // On an empty held file a write reaches the disk at once. The new section header and the key
  // line are joined by CR LF, with no break after the last line.
  EXPECT_EQ(store_->write_value("A", "k", "v"), RESULT_OK);
  EXPECT_EQ(disk(p), "[A]\r\nk=v");
  // The held file denies other writers, the store's own save included; nothing is lost by that.
  EXPECT_FALSE(store_->save());
  // While the store holds the file, a write from outside is refused and the file keeps its bytes.
  EXPECT_FALSE(platform::write_whole_file(p, "other"));
  EXPECT_EQ(disk(p), "[A]\r\nk=v");
  store_->destroy();
  // Only after destroy() is the hold released, so the same outside write now succeeds.
  EXPECT_TRUE(platform::write_whole_file(p, "other"));
}

// The loaded mode reads the file once and never holds it (held_file stays 0). Writes change only
// the text until save() puts the text on disk.
TEST_F(StoreTest, LoadedModeChangesTheFileOnlyOnSave) {
  Text p = path("loaded.ini");
  put(p, "[A]\r\nk=1");
  EXPECT_TRUE(store_->open(p, STORAGE_FILE_LOADED));
  EXPECT_EQ(store_->held_file, 0);
  EXPECT_EQ(store_->read_value("A", "k"), "1");
  EXPECT_EQ(store_->write_value("A", "k", "2"), RESULT_OK);
  EXPECT_EQ(disk(p), "[A]\r\nk=1");
  EXPECT_TRUE(store_->save());
  EXPECT_EQ(disk(p), "[A]\r\nk=2");
  // reload of a file that has gone keeps the text.
  std::filesystem::remove(p);
  store_->reload();
  EXPECT_EQ(text_of(*store_), "[A]\r\nk=2");
}

// open() in the registry mode changes the mode and file_name but keeps the earlier loaded_name,
// held file number and text. It neither reads nor creates the new file.
TEST_F(StoreTest, RegistryModeReadsNothingAndKeepsWhatWasThere) {
  Text p = open_with("[A]\r\nk=1");
  int32_t held = store_->held_file;
  EXPECT_TRUE(store_->open(path("other.ini"), STORAGE_REGISTRY));
  EXPECT_EQ(store_->storage_mode, STORAGE_REGISTRY);
  EXPECT_EQ(store_->file_name, path("other.ini"));
  EXPECT_EQ(store_->loaded_name, p);
  EXPECT_EQ(store_->held_file, held);
  EXPECT_EQ(text_of(*store_), "[A]\r\nk=1");
  EXPECT_FALSE(std::filesystem::exists(path("other.ini")));
}

// A mode number outside the known ones (here 7) takes the held-file branch: the file is held and
// its text read.
TEST_F(StoreTest, AnUnknownStorageModeOpensLikeTheHeldMode) {
  Text p = path("odd.ini");
  put(p, "[A]\r\nk=1");
  EXPECT_TRUE(store_->open(p, 7));
  EXPECT_NE(store_->held_file, 0);
  EXPECT_EQ(store_->read_value("A", "k"), "1");
}

// open() returns false when another store holds the file, yet it still loads the text, so reads
// work.
TEST_F(StoreTest, ASecondStoreOnTheSameFileReadsButNeverWrites) {
  Text p = open_with("[A]\r\nk=1");
  StorePtr second(create_settings_object());
  EXPECT_FALSE(second->open(p));
  EXPECT_EQ(second->held_file, 0);
  EXPECT_EQ(second->read_value("A", "k"), "1");
  // Into its text only, and the write says so.
  EXPECT_EQ(second->write_value("A", "k", "other"), RESULT_FAILED);
  EXPECT_EQ(second->read_value("A", "k"), "other");
  EXPECT_FALSE(second->save());
  EXPECT_EQ(disk(p), "[A]\r\nk=1");
  EXPECT_EQ(store_->write_value("A", "k", "2"), RESULT_OK);
  EXPECT_EQ(disk(p), "[A]\r\nk=2");
  // Destroying the non-holding store leaves the holder's last write on disk.
  second->destroy();
  EXPECT_EQ(disk(p), "[A]\r\nk=2");
}

// copy() shares the held file number and copies the text. A write through either store reaches the
// same file, but each keeps its own text.
TEST_F(StoreTest, ACopyWritesToTheSameFileUntilEitherOfThemCloses) {
  Text p = open_with("[A]\r\nk=1");
  store_->select_section("A");
  StorePtr copy(store_->copy());
  EXPECT_EQ(copy->held_file, store_->held_file);
  EXPECT_EQ(copy->file_name, store_->file_name);
  EXPECT_EQ(copy->registry_path, store_->registry_path);
  EXPECT_EQ(text_of(*copy), text_of(*store_));
  EXPECT_EQ(copy->write_value("A", "k", "22"), RESULT_OK);
  EXPECT_EQ(disk(p), "[A]\r\nk=22");
  EXPECT_EQ(text_of(*store_), "[A]\r\nk=1");  // the texts are separate
  // The original closes: the shared number is closed for the copy too, whose writes now fail
  // and never reach the file.
  store_->close();
  EXPECT_EQ(copy->write_value("A", "k", "333"), RESULT_FAILED);
  EXPECT_FALSE(copy->write_text("k", "4444"));
  EXPECT_EQ(disk(p), "[A]\r\nk=22");
  // The file is free at once: the original loads and holds it again.
  EXPECT_TRUE(store_->load_file(p));
  EXPECT_EQ(store_->read_value("A", "k"), "22");
  EXPECT_EQ(store_->write_value("A", "k", "5"), RESULT_OK);
  EXPECT_EQ(disk(p), "[A]\r\nk=5");
  // A copy that closes first closes the original's number alike.
  StorePtr second_copy(store_->copy());
  second_copy->close();
  EXPECT_EQ(store_->write_value("A", "k", "6"), RESULT_FAILED);
  EXPECT_EQ(disk(p), "[A]\r\nk=5");
  // Another store can open it; the old holders' closing and destruction leave its hold alone.
  StorePtr other(create_settings_object());
  // Once every old holder has closed, a new store can take the hold. Later resets of the old
  // objects do not release it, as the refused outside write at the end shows.
  EXPECT_TRUE(other->open(p));
  store_->close();
  copy.reset();
  second_copy.reset();
  EXPECT_EQ(other->write_value("A", "k", "7"), RESULT_OK);
  EXPECT_EQ(disk(p), "[A]\r\nk=7");
  EXPECT_FALSE(platform::write_whole_file(p, "x"));
}

// The read fills the section cache with "A". The operation is pushed straight onto the queue, so
// copy() is tested carrying both, and the copy can run the queued write against its own text.
TEST_F(StoreTest, ACopyCarriesTheQueueAndTheCache) {
  open_with("[A]\r\nk=1");
  store_->read_value("A", "k");
  store_->pending_operations.push_back({OP_WRITE, {"A", "k", "3"}});
  StorePtr copy(store_->copy());
  ASSERT_EQ(copy->pending_operations.size(), 1u);
  EXPECT_EQ(copy->pending_operations[0].texts, (std::vector<Text>{"A", "k", "3"}));
  EXPECT_EQ(copy->cached_section, "A");
  EXPECT_EQ(copy->cached_header_end, store_->cached_header_end);
  EXPECT_EQ(copy->run_pending_operations(), RESULT_OK);
  EXPECT_EQ(copy->read_value("A", "k"), "3");
  // The original keeps its own queued entry after the copy ran its duplicate, so the entry is
  // dropped here.
  store_->pending_operations.clear();
}

// The registry path is a fixed first part, the file's base name and the section, each followed by
// a backslash. With no file yet the base name is empty, which gives two backslashes in a row.
// open() does not rebuild the path; only select_section() does.
TEST_F(StoreTest, SelectSectionFixesTheRegistryPath) {
  store_->select_section(gbk("基本设置"));
  EXPECT_EQ(store_->registry_path, gbk("澄枫软件\\\\基本设置\\"));  // no file yet: two in a row
  store_->open(path(gbk("澄枫·劳逸钟.ini")));
  EXPECT_EQ(store_->registry_path, gbk("澄枫软件\\\\基本设置\\"));  // until selected again
  store_->select_section(gbk("基本设置"));
  EXPECT_EQ(store_->current_section, gbk("基本设置"));
  EXPECT_EQ(store_->registry_path, gbk("澄枫软件\\澄枫·劳逸钟\\基本设置\\"));
}

TEST(SettingsPaths, BaseNamesAndDirectories) {
  struct Case {
    const char *path, *base, *directory;
  } cases[] = {{"C:\\dir\\澄枫·劳逸钟.ini", "澄枫·劳逸钟", "C:\\dir"},
               {"/home/u/澄枫·劳逸钟.ini", "澄枫·劳逸钟", "/home/u"},
               {"a.b.ini", "a.b", ""},
               {"D:\\x.y\\set", "set", "D:\\x.y"},
               {"/x.y/set", "set", "/x.y"},
               {"name", "name", ""},
               {"", "", ""},
               {"dir/", "", "dir"},
               {"/a\\b/c.d", "c", "/a\\b"}};
  // The base name loses its directory and only its last extension ("a.b.ini" gives "a.b"). A dot
  // in a directory is not an extension ("D:\x.y\set" gives "set"). Either slash separates, the
  // last one wins ("/a\b/c.d" gives "/a\b" and "c"), and a trailing separator leaves an empty base
  // name.
  for (const Case& c : cases) {
    EXPECT_EQ(file_base_name(gbk(c.path)), gbk(c.base)) << c.path;
    EXPECT_EQ(directory_of(gbk(c.path)), gbk(c.directory)) << c.path;
  }
  // A double-byte character whose second byte is 0x5C does not split the name.
  EXPECT_EQ(file_base_name("/d/\x81\x5C"
                           "x.ini"),
            "\x81\x5C"
            "x");
}

// load_file(b, true) changes loaded_name only; get_file_name() still returns the name passed to
// open().
TEST_F(StoreTest, GetFileNameGivesTheNameGivenToOpen) {
  Text a = path("a.ini"), b = path("b.ini");
  store_->open(a);
  store_->load_file(b, true);
  EXPECT_EQ(store_->get_file_name(), a);
  EXPECT_EQ(store_->loaded_name, b);
}

// The shown flags always gain 4096. They gain 64 only when neither 16 nor 48 is set: 1 becomes
// 1|64|4096, while 48 stays 48|4096. An empty title is replaced by a fixed default.
TEST_F(StoreTest, TheClassMessageBoxIsSystemModalWithAnIcon) {
  struct Case {
    int32_t flags;
    const char* title;
    int32_t shown_flags;
    const char* shown_title;
  } cases[] = {{0, "", 64 | 4096, "澄枫："},
               {48, "", 48 | 4096, "澄枫："},
               {16, "标题", 16 | 4096, "标题"},
               {1, "", 1 | 64 | 4096, "澄枫："},
               {4096, "", 64 | 4096, "澄枫："}};
  for (const Case& c : cases) {
    boxes_.clear();
    show_settings_message("t", c.flags, gbk(c.title));
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].flags, c.shown_flags) << c.flags;
    EXPECT_EQ(boxes_[0].title, gbk(c.shown_title));
    EXPECT_EQ(boxes_[0].text, "t");
  }
}

// With nothing queued the call fails at once and leaves busy at 0.
TEST_F(StoreTest, RunPendingOperationsOnAnEmptyQueueFails) {
  EXPECT_EQ(store_->run_pending_operations(), RESULT_FAILED);
  EXPECT_EQ(store_->busy, 0);
}

TEST_F(StoreTest, DestroyReleasesEverythingAndTheFile) {
  Text p = open_with("[A]\r\nk=1");
  store_->select_section("A");
  store_->destroy();
  EXPECT_EQ(store_->held_file, 0);
  EXPECT_TRUE(store_->text_buffer.data.empty());
  EXPECT_TRUE(store_->file_name.empty() && store_->registry_path.empty());
  EXPECT_TRUE(platform::write_whole_file(p, "free"));
  // A store deleted without destroy() lets go of its file too.
  SettingsStore* other = create_settings_object();
  ASSERT_TRUE(other->open(p));
  delete other;
  EXPECT_TRUE(platform::write_whole_file(p, "free again"));
}

}  // namespace
}  // namespace settings::testing
