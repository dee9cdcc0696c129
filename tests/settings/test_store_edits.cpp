// Deleting and renaming sections and keys, and whole-text access: the buffer and the held file
// change alike, byte for byte.
#include <gtest/gtest.h>

#include "platform/text.h"
#include "test_store_edits_support.h"

namespace settings::edits_testing {
namespace {

using platform::gbk;

// Table-driven tests check how SettingsStore deletes and renames sections and keys, replaces or
// appends its whole text, keeps its section cache current, and orders edits made by event
// handlers. Each case opens a store on a start text with open_with, runs one edit and compares
// three things through shown: the result code, the buffer (text()) and the held file (disk(p)).
// Most edits run both immediately and queued. The handler tests use run_with_handler, which calls
// a handler with a call number while an edit processes events. An EditCase holds a trace name, the
// start text, the edit as a callable taking the store and the immediate flag, and the expected
// code and text.
struct EditCase {
  const char* name;
  Text before;
  std::function<int32_t(SettingsStore&, bool immediate)> edit;
  int32_t result;
  Text after;
};

// Two sections with one key each: the common start text, which every failing case expects to see
// unchanged.
const Text AB = lines({"[A]", "x=1", "[B]", "y=2"});

// The table is built anew on each call. The helpers capture their names by value, so each closure
// stays valid after the builder returns. A del without a key uses an empty Text, which deletes the
// whole section.
std::vector<EditCase> edit_cases() {
  auto del = [](Text s, Text k = Text()) {
    return [=](SettingsStore& st, bool now) { return st.delete_key_or_section(s, k, now); };
  };
  auto ren = [](Text s, Text n) {
    return [=](SettingsStore& st, bool now) { return st.rename_section(s, n, now); };
  };
  auto ren_key = [](Text s, Text k, Text n) {
    return [=](SettingsStore& st, bool now) { return st.rename_key(s, k, n, now); };
  };
  // Section A is empty and [B] follows it at once, so k belongs only to B. A search of A for k
  // must stop at the [B] header and report RESULT_NO_KEY.
  const Text a_b_k = lines({"[A]", "[B]", "k=1"});
  return {
      {"delete first section", AB, del("A"), RESULT_OK, lines({"[B]", "y=2"})},
      {"delete last section keeps the CR LF before it", AB, del("B"), RESULT_OK,
       lines({"[A]", "x=1", ""})},
      {"delete missing section", AB, del("C"), RESULT_NO_SECTION, AB},
      {"delete key on the last line", AB, del("B", "y"), RESULT_OK, lines({"[A]", "x=1", "[B]"})},
      {"delete key of a later section", AB, del("A", "y"), RESULT_NO_KEY, AB},
      {"delete key", AB, del("A", "x"), RESULT_OK, lines({"[A]", "[B]", "y=2"})},
      {"delete missing key", AB, del("A", "q"), RESULT_NO_KEY, AB},
      {"delete key of missing section", AB, del("C", "x"), RESULT_NO_SECTION, AB},
      {"rename section", AB, ren("A", "Main"), RESULT_OK, lines({"[Main]", "x=1", "[B]", "y=2"})},
      {"rename section to empty", AB, ren("A", ""), RESULT_OK, lines({"[]", "x=1", "[B]", "y=2"})},
      {"rename empty-named section", lines({"[]", "x=1"}), ren("", "N"), RESULT_OK,
       lines({"[N]", "x=1"})},
      {"rename missing section", AB, ren("C", "D"), RESULT_NO_SECTION, AB},
      {"rename section to a taken name", AB, ren("B", "A"), RESULT_OK,
       lines({"[A]", "x=1", "[A]", "y=2"})},
      {"rename key", AB, ren_key("A", "x", "z"), RESULT_OK, lines({"[A]", "z=1", "[B]", "y=2"})},
      {"rename key to empty", AB, ren_key("A", "x", ""), RESULT_OK,
       lines({"[A]", "=1", "[B]", "y=2"})},
      {"rename key of missing section", AB, ren_key("C", "x", "z"), RESULT_NO_SECTION, AB},
      {"rename missing key", AB, ren_key("A", "q", "z"), RESULT_NO_KEY, AB},
      {"rename key of a later section", AB, ren_key("A", "y", "z"), RESULT_NO_KEY, AB},
      {"rename key of an empty section", a_b_k, ren_key("A", "k", "m"), RESULT_NO_KEY, a_b_k},
      {"delete key of an empty section", a_b_k, del("A", "k"), RESULT_NO_KEY, a_b_k},
      {"rename key after an empty section", a_b_k, ren_key("B", "k", "m"), RESULT_OK,
       lines({"[A]", "[B]", "m=1"})},
      {"header text not at a line start is passed over", lines({"q=[A]", "[A]", "k=1"}), del("A"),
       RESULT_OK, lines({"q=[A]", ""})},
      {"rename passes over a header not at a line start", lines({"q=[A]", "[A]", "k=1"}),
       ren("A", "B"), RESULT_OK, lines({"q=[A]", "[B]", "k=1"})},
      {"delete key with an empty value", lines({"[A]", "k=", "m=2"}), del("A", "k"), RESULT_OK,
       lines({"[A]", "m=2"})},
      {"delete only key", lines({"[A]", "x=1"}), del("A", "x"), RESULT_OK, "[A]"},
      {"delete only section", lines({"[A]", "x=1"}), del("A"), RESULT_OK, ""},
      {"delete middle section", lines({"[A]", "x=1", "[B]", "y=2", "[C]", "z=3"}), del("B"),
       RESULT_OK, lines({"[A]", "x=1", "[C]", "z=3"})},
      // An empty section on the last line has no CR LF behind its "]": it is still a section of
      // its own, and deleting the one above must leave it.
      {"delete section above an empty last section", lines({"[A]", "x=1", "[B]"}), del("A"),
       RESULT_OK, "[B]"},
      {"delete key above an empty last section", lines({"[A]", "x=1", "[B]"}), del("A", "x"),
       RESULT_OK, lines({"[A]", "[B]"})},
      {"delete the empty last section", lines({"[A]", "x=1", "[B]"}), del("B"), RESULT_OK,
       lines({"[A]", "x=1", ""})},
      // Only a whole-section delete treats such a last line as a section: for a key it is the
      // section's last key line ("[k" = "1]"), as reading and renaming take it.
      {"delete a key whose last line looks like a header", lines({"[A]", "[k=1]"}), del("A", "[k"),
       RESULT_OK, "[A]"},
      {"a last line that only starts with [ ends nothing", lines({"[A]", "x=1", "[B] ;"}), del("A"),
       RESULT_OK, ""},
      {"GBK names change length", lines({gbk("[基本设置]"), gbk("工作时间=52")}),
       ren(gbk("基本设置"), gbk("设置")), RESULT_OK, lines({gbk("[设置]"), gbk("工作时间=52")})},
      {"GBK key renamed longer", lines({gbk("[设置]"), gbk("工作=52"), "k=1"}),
       ren_key(gbk("设置"), gbk("工作"), gbk("工作时间")), RESULT_OK,
       lines({gbk("[设置]"), gbk("工作时间=52"), "k=1"})},
  };
}

// The bool parameter is the immediate flag passed to every edit, so each case runs once queued and
// once immediate.
class EditCasesTest : public EditsTest, public ::testing::WithParamInterface<bool> {};

TEST_P(EditCasesTest, WorkedExamplesChangeBufferAndHeldFileAlike) {
  const bool immediate = GetParam();
  // Each case opens its own store and closes it at the end, so no buffer, file or cache state
  // carries over to the next case.
  for (const EditCase& c : edit_cases()) {
    SCOPED_TRACE(c.name);
    Text p = open_with(c.before);
    EXPECT_EQ(c.edit(*store_, immediate), c.result);
    EXPECT_EQ(shown(text()), shown(c.after));
    // The held file must match the buffer byte for byte after every edit, including the edits that
    // fail and change nothing.
    EXPECT_EQ(shown(disk(p)), shown(text()));
    // A queued edit must also finish within its own call, leaving no pending operation and busy
    // back at 0.
    EXPECT_TRUE(store_->pending_operations.empty());
    EXPECT_EQ(store_->busy, 0);
    store_->close();
  }
}

// The suffix names each instance by its flag, so a failure shows whether the immediate or the
// queued path broke.
INSTANTIATE_TEST_SUITE_P(ImmediateAndQueued, EditCasesTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Immediate" : "Queued"; });

TEST_F(EditsTest, WithoutHeldFileOnlyTheBufferChanges) {
  for (const EditCase& c : edit_cases()) {
    SCOPED_TRACE(c.name);
    // With STORAGE_FILE_LOADED the buffer still changes as in the table, but the file on disk must
    // keep its start text.
    Text p = open_with(c.before, STORAGE_FILE_LOADED);
    EXPECT_EQ(c.edit(*store_, false), c.result);
    EXPECT_EQ(shown(text()), shown(c.after));
    EXPECT_EQ(shown(disk(p)), shown(c.before));
    store_->close();
  }
}

// This traces six edits in a row. y is renamed to yy, and w=4 goes after yy=2. A becomes Alpha.
// Deleting z leaves [C] as a last line with no CR LF. Deleting Alpha drops its two lines. q= is
// then added under [C].
TEST_F(EditsTest, RepeatedEditsKeepTheFileEqualToTheBuffer) {
  Text p = open_with(lines({"[A]", "x=1", "[B]", "y=2", "[C]", "z=3"}));
  EXPECT_EQ(store_->rename_key("B", "y", "yy"), RESULT_OK);
  EXPECT_EQ(store_->write_value("B", "w", "4"), RESULT_OK);
  EXPECT_EQ(store_->rename_section("A", "Alpha"), RESULT_OK);
  EXPECT_EQ(store_->delete_key_or_section("C", "z"), RESULT_OK);
  EXPECT_EQ(store_->delete_key_or_section("Alpha"), RESULT_OK);
  EXPECT_EQ(store_->write_value("C", "q", ""), RESULT_OK);
  EXPECT_EQ(shown(text()), shown(lines({"[B]", "yy=2", "w=4", "[C]", "q="})));
  EXPECT_EQ(shown(disk(p)), shown(text()));
}

// --- Whole text ----------------------------------------------------------------------------------

TEST_F(EditsTest, SetAllTextReplacesOrAppendsInBufferAndFile) {
  // When append is true, text is added straight after the last byte. lines joins with CR LF but
  // adds none at the end, so "[A]\r\nx=1" plus "[C]" gives "x=1[C]" on one line.
  struct Case {
    const char* name;
    Text before, text;
    bool append;
    Text after;
  } cases[] = {
      {"replace by empty", AB, "", false, ""},
      {"replace", AB, lines({"[C]", "z=3"}), false, lines({"[C]", "z=3"})},
      {"append joins the last line", lines({"[A]", "x=1"}), "[C]", true, "[A]\r\nx=1[C]"},
      {"append to empty", "", "[C]", true, "[C]"},
      {"append empty", AB, "", true, AB},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Text p = open_with(c.before);
    // The result is checked three ways: in the buffer, on disk and through get_all_text.
    store_->set_all_text(c.text, c.append);
    EXPECT_EQ(shown(text()), shown(c.after));
    EXPECT_EQ(shown(disk(p)), shown(c.after));
    EXPECT_EQ(shown(store_->get_all_text()), shown(c.after));
    store_->close();
  }
}

TEST_F(EditsTest, GetAllTextEndsAtAZeroByte) {
  // The explicit length of 10 keeps the embedded zero byte and the "y" after it in the buffer.
  open_with(std::string("[A]\r\nx=1\0y", 10));
  // get_all_text stops at the zero byte, so the trailing "y" is not returned.
  EXPECT_EQ(shown(store_->get_all_text()), shown("[A]\r\nx=1"));
}

TEST_F(EditsTest, SetAllTextIsNotQueuedWhileAnEditRuns) {
  Text p = open_with(AB);
  // A handler replaces the whole text while a queued rename looks for its header: the rename then
  // works on the new text.
  int32_t result = RESULT_FAILED;
  // On its first event call the handler replaces the whole text at once rather than queuing it.
  // The rename then finds [A] as the second line of the new text and renames it to Main.
  run_with_handler([&] { result = store_->rename_section("A", "Main"); },
                   [&](int call) {
                     if (call == 1) store_->set_all_text(lines({"[Z]", "[A]", "k=1"}));
                   });
  EXPECT_EQ(result, RESULT_OK);
  EXPECT_EQ(shown(text()), shown(lines({"[Z]", "[Main]", "k=1"})));
  EXPECT_EQ(shown(disk(p)), shown(text()));
}

TEST_F(EditsTest, SetWaitFlag) {
  // wait_flag starts at 0, and set_wait_flag sets it to exactly 1.
  EXPECT_EQ(store_->wait_flag, 0);
  store_->set_wait_flag();
  EXPECT_EQ(store_->wait_flag, 1);
}

// --- The section cache ---------------------------------------------------------------------------

// After each edit, a read and a write of section B must find B where it now stands (or find it
// gone), never at the positions cached before the edit.
TEST_F(EditsTest, SectionCacheNeverServesPositionsMovedByAnEdit) {
  struct Case {
    const char* name;
    std::function<void(SettingsStore&)> edit;
    // "none" is the default passed to read_value. It comes back when the edit has removed key y
    // from section B or removed section B itself.
    Text read_y;  // read_value("B", "y", "none") after the edit
    Text after;   // the text after writing w=9 to section B
  } cases[] = {
      {"delete section before", [](SettingsStore& s) { s.delete_key_or_section("A"); }, "2",
       lines({"[B]", "y=2", "w=9"})},
      {"delete key before", [](SettingsStore& s) { s.delete_key_or_section("A", "x"); }, "2",
       lines({"[A]", "[B]", "y=2", "w=9"})},
      {"rename section before", [](SettingsStore& s) { s.rename_section("A", "Alpha"); }, "2",
       lines({"[Alpha]", "x=1", "[B]", "y=2", "w=9"})},
      {"rename key before", [](SettingsStore& s) { s.rename_key("A", "x", "xyz"); }, "2",
       lines({"[A]", "xyz=1", "[B]", "y=2", "w=9"})},
      {"rename the section itself", [](SettingsStore& s) { s.rename_section("B", "C"); }, "none",
       lines({"[A]", "x=1", "[C]", "y=2", "[B]", "w=9"})},
      {"delete the section itself", [](SettingsStore& s) { s.delete_key_or_section("B"); }, "none",
       lines({"[A]", "x=1", "", "[B]", "w=9"})},
      {"replace the whole text",
       [](SettingsStore& s) {
         // The new text puts [B] at the start with y=5, so any position cached from the old text
         // would point at the wrong bytes.
         s.set_all_text(lines({"[B]", "y=5"}));
       },
       "5", lines({"[B]", "y=5", "w=9"})},
      {"append to the whole text", [](SettingsStore& s) { s.set_all_text("\r\nz=0", true); }, "2",
       lines({"[A]", "x=1", "[B]", "y=2", "z=0", "w=9"})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Text p = open_with(AB);
    // This first read makes B the cached section before the edit runs.
    ASSERT_EQ(store_->read_value("B", "y"), "2");  // B is now the cached section
    c.edit(*store_);
    EXPECT_EQ(store_->read_value("B", "y", "none"), c.read_y);
    // When B no longer exists, write_value adds a new section at the end. After deleting B the
    // text "[A]\r\nx=1\r\n" gains "\r\n[B]\r\nw=9", which is why an empty line appears in that
    // case.
    EXPECT_EQ(store_->write_value("B", "w", "9"), RESULT_OK);
    EXPECT_EQ(shown(text()), shown(c.after));
    EXPECT_EQ(shown(disk(p)), shown(text()));
    store_->close();
  }
}

// --- Events during an edit -----------------------------------------------------------------------

TEST_F(EditsTest, EditByHandlerDuringQueuedRenameIsQueuedAndRunsAfterIt) {
  Text p = open_with(AB);
  std::vector<int32_t> handler_results;
  int32_t result = RESULT_FAILED;
  run_with_handler([&] { result = store_->rename_section("A", "Main"); },
                   [&](int call) {
                     // Only the first event call edits, so each edit is issued once while the
                     // rename is still running.
                     if (call != 1) return;
                     // Each of these needs the rename done: run before it, each would fail.
                     handler_results.push_back(store_->rename_section("Main", "Other"));
                     handler_results.push_back(store_->rename_key("Other", "x", "z"));
                     handler_results.push_back(store_->write_value("Other", "w", "5"));
                     handler_results.push_back(store_->delete_key_or_section("B", "y"));
                   });
  EXPECT_EQ(result, RESULT_OK);
  // Each edit made from the handler returns RESULT_QUEUED at once, not its own later outcome.
  EXPECT_EQ(handler_results, std::vector<int32_t>(4, RESULT_QUEUED));
  // The queued edits ran in order after the rename. Main became Other, x became z and w=5 was
  // added under Other. Removing y left [B] as the last line.
  EXPECT_EQ(shown(text()), shown(lines({"[Other]", "z=1", "w=5", "[B]"})));
  EXPECT_EQ(shown(disk(p)), shown(text()));
  EXPECT_TRUE(store_->pending_operations.empty());
  EXPECT_EQ(store_->busy, 0);
}

TEST_F(EditsTest, EditByHandlerDuringQueuedRenameKeyIsQueued) {
  Text p = open_with(AB);
  int32_t handler_result = -9;
  int32_t result = RESULT_FAILED;
  run_with_handler([&] { result = store_->rename_key("A", "x", "z"); },
                   [&](int call) {
                     // The handler's delete is queued behind the key rename, so it finds the z
                     // that the rename has just created.
                     if (call == 1) handler_result = store_->delete_key_or_section("A", "z");
                   });
  EXPECT_EQ(result, RESULT_OK);
  EXPECT_EQ(handler_result, RESULT_QUEUED);
  // Only the renamed key is gone, and section B is untouched.
  EXPECT_EQ(shown(text()), shown(lines({"[A]", "[B]", "y=2"})));
  EXPECT_EQ(shown(disk(p)), shown(text()));
}

TEST_F(EditsTest, EditByHandlerDuringImmediateRenameRunsAtOnce) {
  Text p = open_with(AB);
  int32_t handler_result = -9;
  int32_t result = -9;
  // An immediate rename does not hold the queue: the handler's delete runs inside the event
  // processing, before the rename searches, so the rename finds no section.
  run_with_handler([&] { result = store_->rename_section("A", "Main", true); },
                   [&](int call) {
                     // Because the rename is immediate, this delete runs inside the rename's event
                     // processing and removes A before the header search.
                     if (call == 1) handler_result = store_->delete_key_or_section("A");
                   });
  EXPECT_EQ(handler_result, RESULT_OK);
  EXPECT_EQ(result, RESULT_NO_SECTION);
  // Only the delete took effect, and the file matches it.
  EXPECT_EQ(shown(text()), shown(lines({"[B]", "y=2"})));
  EXPECT_EQ(shown(disk(p)), shown(text()));
}

TEST_F(EditsTest, RenamesLetEventsRunBeforeEachHeaderSearchAndDeleteNone) {
  open_with(lines({"q=[A]", "[A]", "k=1"}));
  // pumps returns the count of handler calls, which is the number of times the edit let events
  // run.
  auto pumps = [](const std::function<void()>& op) { return run_with_handler(op, [](int) {}); };
  // Two searches: the first match is not at a line start.
  EXPECT_EQ(pumps([&] { store_->rename_section("A", "B", true); }), 2);
  // The header [B] now stands at a line start, so the key rename searches once.
  EXPECT_EQ(pumps([&] { store_->rename_key("B", "k", "m", true); }), 1);
  EXPECT_EQ(pumps([&] { store_->delete_key_or_section("B", "m", true); }), 0);
  // An empty key deletes the whole section, and, like the key delete above, it lets no events run.
  EXPECT_EQ(pumps([&] { store_->delete_key_or_section("B", "", true); }), 0);
  // Only the header text inside the value "q=[A]" was never touched. The CR LF before the deleted
  // last section stays, as in the table.
  EXPECT_EQ(shown(text()), shown(lines({"q=[A]", ""})));
}

}  // namespace
}  // namespace settings::edits_testing
