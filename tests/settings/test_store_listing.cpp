// Listing sections and keys, the text between markers, and save as.
#include <gtest/gtest.h>

#include <random>

#include "platform/text.h"
#include "settings/text_between.h"
#include "test_store_edits_support.h"

namespace settings::edits_testing {
namespace {

using platform::gbk;
using Names = std::vector<Text>;
using namespace std::string_literals;

// In SAMPLE the value pattern "=1" also matches "k=10" in C, so listing keys with value 1 gives k,
// m, k; the line "x=[y]" ends in "]" before a line break, which gives the walks up a bracket pair
// that is not a header.
const Text SAMPLE = lines({"[A]", "k=1", "x=[y]", "[B]", "k=2", "m=1", "[C]", "n=", "k=10"});

// One worked example: the text the store is opened on, a call that runs one listing into the given
// list and returns its count, and the names expected in order.
struct ListCase {
  const char* name;
  Text text;
  std::function<int32_t(SettingsStore&, Names&)> list;
  Names expected;
};

std::vector<ListCase> list_cases() {
  // The builders capture their arguments by value, so each case's call keeps its own key, value or
  // filters after list_cases returns.
  auto with_key = [](Text key) {
    return [=](SettingsStore& s, Names& out) { return s.list_sections_with_key(key, out); };
  };
  // An empty section means no section filter, so matches anywhere in the text are listed.
  auto with_value = [](Text value, Text section = Text()) {
    return
        [=](SettingsStore& s, Names& out) { return s.list_keys_with_value(value, out, section); };
  };
  // The case that excludes "[A" and drops A shows that the filters are matched against the header
  // with its opening bracket.
  auto sections = [](Text must, Text must_not = Text()) {
    return [=](SettingsStore& s, Names& out) { return s.list_sections(out, must, must_not); };
  };
  // The five texts go to list_keys in this order; the case names below show the first two filter
  // keys (must contain, must not contain), the third picks one section, and the last two filter
  // section names the same way.
  auto keys = [](Text kc, Text ke, Text sec, Text sc, Text se) {
    return [=](SettingsStore& s, Names& out) { return s.list_keys(out, kc, ke, sec, sc, se); };
  };
  // The key search looks for a line break followed by "key=", so a key on the first line has no
  // break before it and is never found; a value search on the first line takes its key from the
  // text's start.
  return {
      {"sections with key k", SAMPLE, with_key("k"), {"A", "B", "C"}},
      {"sections with key m", SAMPLE, with_key("m"), {"B"}},
      {"sections with missing key", SAMPLE, with_key("q"), {}},
      {"a value line in brackets hides the header",
       lines({"[A]", "a=1", "k=1", "[B]", "x=[y]", "k=2"}),
       with_key("k"),
       {"A"}},
      {"a key on the first line is never found",
       lines({"k=1", "[A]", "k=2"}),
       with_key("k"),
       {"A"}},
      {"a header not at a line start gives no name", lines({"q=1 [A]", "k=1"}), with_key("k"), {}},
      {"a header on an earlier line than its bracket",
       lines({"[A", "B]", "k=1"}),
       with_key("k"),
       {}},
      {"the walk goes above a line whose [ is on an earlier line",
       lines({"[A]", "[x", "y]", "k=1"}),
       with_key("k"),
       {"A"}},
      {"a key twice in one section gives one name",
       lines({"[A]", "k=1", "k=2", "[B]", "k=3"}),
       with_key("k"),
       {"A", "B"}},
      {"a section name found twice is listed twice",
       lines({"[A]", "k=1", "[A]", "k=2"}),
       with_key("k"),
       {"A", "A"}},
      // Above a line ending in "]" whose "[" is on an earlier line, the walk of
      // list_sections_with_key goes on above that "[", the walk of list_keys_with_value above the
      // "]".
      {"a value ending in ] hides the header from the key search",
       lines({"[A]", "a=]", "k=1"}),
       with_key("k"),
       {}},
      {"a value ending in ] does not hide the header from the value search",
       lines({"[A]", "a=]", "k=1"}),
       with_value("1", "A"),
       {"k"}},
      {"keys with value 1", SAMPLE, with_value("1"), {"k", "m", "k"}},
      {"keys with value 1 in B", SAMPLE, with_value("1", "B"), {"m"}},
      {"keys with empty value", SAMPLE, with_value(""), {"n"}},
      {"keys with value in missing section", SAMPLE, with_value("1", "Q"), {}},
      {"a match on the first line takes its key from the text's start",
       lines({"z=1", "[A]", "k=1"}),
       with_value("1"),
       {"z", "k"}},
      {"any = of a line matches", lines({"[A]", "a=b=c"}), with_value("c"), {"a=b"}},
      {"the pattern twice on a line gives two entries",
       lines({"[A]", "a=1=1"}),
       with_value("1"),
       {"a", "a=1"}},
      {"section filter looks past a bracket pair across lines",
       lines({"[A]", "[x", "y]", "k=1"}),
       with_value("1", "A"),
       {"k"}},
      {"section filter makes no line-start test",
       lines({"q=[A]", "k=1"}),
       with_value("1", "A"),
       {"k"}},
      {"sections", SAMPLE, sections(""), {"A", "B", "C"}},
      {"sections containing B", SAMPLE, sections("B"), {"B"}},
      {"sections not containing [A", SAMPLE, sections("", "[A"), {"B", "C"}},
      {"section filters are case-sensitive", SAMPLE, sections("b"), {}},
      {"empty and odd header lines",
       lines({"[]", "[a]b]", "[x", " [y]", "[z] "}),
       sections(""),
       {"", "a"}},
      {"a trail byte ] is no closing bracket", gbk("[癩]"), sections(""), {gbk("癩")}},
      {"keys", SAMPLE, keys("", "", "", "", ""), {"k", "x", "k", "m", "n", "k"}},
      {"keys of B", SAMPLE, keys("", "", "B", "", ""), {"k", "m"}},
      {"keys containing k", SAMPLE, keys("k", "", "", "", ""), {"k", "k", "k"}},
      {"keys excluding k", SAMPLE, keys("", "k", "", "", ""), {"x", "m", "n"}},
      {"keys of sections excluding A", SAMPLE, keys("", "", "", "", "A"), {"k", "m", "n", "k"}},
      {"keys of sections containing C", SAMPLE, keys("", "", "", "C", ""), {"n", "k"}},
      {"lines before the first header are never listed",
       lines({"a=1", "[A]", "b=2", "=3", "c"}),
       keys("", "", "", "", ""),
       {"b"}},
      {"a CR LF at the very end gives no further line",
       lines({"[A]", "k=1", "[B]", ""}),
       sections(""),
       {"A", "B"}},
      {"LF alone ends a line for the filtered listings",
       "[A]\nk=1\n[B]\r\nm=2",
       keys("", "", "", "", ""),
       {"k", "m"}},
      {"empty text", "", sections(""), {}},
  };
}

// The parameter is the storage mode given to open_with, so every case runs once over a held file
// and once over the in-memory copy.
class ListCasesTest : public EditsTest, public ::testing::WithParamInterface<int32_t> {};

// Held: the filtered listings read the held file; loaded: an in-memory copy of the buffer.
TEST_P(ListCasesTest, WorkedExamples) {
  for (const ListCase& c : list_cases()) {
    SCOPED_TRACE(c.name);
    open_with(c.text, GetParam());
    // Seeding the list shows that a listing replaces its output rather than appending to it.
    Names out = {"left over"};
    EXPECT_EQ(c.list(*store_, out), static_cast<int32_t>(c.expected.size()));
    EXPECT_EQ(out, c.expected);
    // A listing must leave the text unchanged.
    EXPECT_EQ(text(), c.text);
    // Closing lets the next case's open_with start on a fresh file.
    store_->close();
  }
}

INSTANTIATE_TEST_SUITE_P(LineSources, ListCasesTest,
                         ::testing::Values(STORAGE_FILE_HELD, STORAGE_FILE_LOADED),
                         [](const auto& info) {
                           return info.param == STORAGE_FILE_HELD ? "HeldFile" : "InMemory";
                         });

// A zero byte or 0x1A in the text neither ends the data nor stops the reading: every listing comes
// to the end of the text and lists what stands behind such bytes.
TEST_P(ListCasesTest, ZeroAndEofBytesNeitherStopNorHangAListing) {
  // Line by line: [A] / k=1 NUL x / j= SUB / SUB [B] (no header) / k=2 / [C NUL] / k=1 / NUL NUL /
  // [D] / k=1 SUB.
  const Text bad =
      "[A]\r\nk=1\0x\r\nj=\x1A\r\n\x1A[B]\r\nk=2\r\n[C\0]\r\nk=1\r\n\0\0\r\n[D]\r\nk=1\x1A"s;
  open_with(bad, GetParam());
  Names out;
  // "[B]" follows a 0x1A byte rather than a line break, so it is no header; "[C\0]" keeps its zero
  // byte in the name, which the "s" literal suffix preserves.
  EXPECT_EQ(store_->list_sections(out), 3);
  EXPECT_EQ(out, (Names{"A", "C\0"s, "D"}));
  // The five keys are k in A, j, the k after the false "[B]" (still in A), and the k lines of C
  // and D; the line of two zero bytes has no "=".
  EXPECT_EQ(store_->list_keys(out), 5);
  EXPECT_EQ(out, (Names{"k", "j", "k", "k", "k"}));
  EXPECT_EQ(store_->list_sections_with_key("k", out), 3);
  EXPECT_EQ(out, (Names{"A", "C\0"s, "D"}));
  // "=1" matches the k lines of A, C and D; in D the value is followed by 0x1A, which the
  // substring search ignores.
  EXPECT_EQ(store_->list_keys_with_value("1", out), 3);
  EXPECT_EQ(out, (Names{"k", "k", "k"}));
  EXPECT_EQ(store_->list_keys_with_value("1", out, "D"), 1);
}

// --- The walks up, literally ---------------------------------------------------------------------

// The two buffer listings written out step by step as the walk up is defined, with plain searches
// over the whole text; the store bounds its searches and skips steps that cannot change the
// outcome, and must still list exactly the same.
namespace literal {

// Positions from 1. The last match lying wholly within bytes 1 to `through`; -1 when none.
int32_t last(const Text& text, const Text& what, int32_t through) {
  // Example: last("a]\r\nb", "]\r\n", 4) limits the search to 4 bytes, calls rfind from index 1,
  // finds the match there and returns 2; the match covers bytes 2 to 4.
  if (through < 1) return -1;
  size_t limit = std::min<size_t>(text.size(), static_cast<size_t>(through));
  if (what.size() > limit) return -1;
  // rfind's position is the latest start allowed, so subtracting the pattern length keeps the
  // whole match at or before `through`.
  size_t at = text.rfind(what, limit - what.size());
  return at == std::string::npos ? -1 : static_cast<int32_t>(at + 1);
}
int32_t first(const Text& text, const Text& what, int32_t from) {
  size_t at = text.find(what, static_cast<size_t>(from - 1));
  return at == std::string::npos ? -1 : static_cast<int32_t>(at + 1);
}
// Both ends are inclusive, so through = from - 1 gives an empty text, which is how "[]" yields an
// empty name.
Text middle(const Text& text, int32_t from, int32_t through) {
  return text.substr(static_cast<size_t>(from - 1), static_cast<size_t>(through - from + 1));
}

// For each "\r\nk=" it takes the nearest "]\r\n" above and the "[" before it, climbs past pairs
// that are split by a line break, and names the section only if that "[" starts a line.
Names sections_with_key(const Text& text, const Text& key) {
  Names names;
  int32_t pos = 1, previous = -1;
  for (int32_t o; (o = first(text, "\r\n" + key + "=", pos)) != -1; previous = o, pos = o + 1) {
    // Searching through o + 2 reaches a "]" that sits right before the key's own line break.
    int32_t r = last(text, "]\r\n", o + 2);
    // The walk never climbs above the previous key hit, so a second "k=" under the same header
    // adds no second name.
    while (r != -1 && !(previous != -1 && r < previous)) {
      int32_t b = last(text, "[", r - 1);
      if (b == -1) {
        r = last(text, "]\r\n", r - 1);
        continue;
      }
      // For "[A]", "a=]", "k=1" the pair runs from the "[" of A to the "]" of a=]; it holds a
      // break, so the next search ends at byte 1, finds nothing and no name is given.
      if (middle(text, b, r).find("\r\n") != std::string::npos) {
        r = last(text, "]\r\n", b);
        continue;
      }
      if (b == 1 || (b >= 3 && middle(text, b - 2, b - 1) == "\r\n"))
        names.push_back(middle(text, b + 1, r - 1));
      // The first pair on one line decides the case; a pair not at a line start ends the walk with
      // no name.
      break;
    }
  }
  return names;
}

Names keys_with_value(const Text& text, const Text& value, const Text& section) {
  Names keys;
  // For an empty value the pattern is "=\r\n", so only a value ending right at a line break
  // counts.
  const Text pattern = "=" + (value.empty() ? Text("\r\n") : value);
  int32_t pos = 1;
  for (int32_t q; (q = first(text, pattern, pos)) != -1;) {
    // The key is everything from the line's start to this "=", so "a=b=c" searched for "c" gives
    // the key "a=b".
    int32_t c = last(text, "\r\n", q - 1);
    int32_t s = c == -1 ? 1 : c + 2;
    pos = q + 1;
    bool counts = section.empty();
    // The walk starts with the "]" just before this line's break and makes no line-start test, so
    // "q=[A]" counts as section A.
    for (int32_t r = last(text, "]\r\n", s); !counts && r != -1;) {
      int32_t b = last(text, "[", r - 1);
      if (b == -1) {
        r = last(text, "]\r\n", r - 1);
        continue;
      }
      Text name = middle(text, b + 1, r - 1);
      if (name == section) counts = true;
      // A name spanning lines makes the walk go on above its "]", not above its "[" as
      // sections_with_key does; the first name on one line stops the walk.
      if (counts || name.find("\r\n") == std::string::npos) break;
      r = last(text, "]\r\n", r - 1);
    }
    if (counts) keys.push_back(middle(text, s, q - 1));
  }
  return keys;
}

}  // namespace literal

// A fixed seed makes failures repeatable; the pieces "[A]" and "\r\nk=" make headers and key hits
// common in texts of up to 40 pieces.
TEST_F(EditsTest, BufferListingsWalkUpAsDefined) {
  std::mt19937 rng(11);
  const Names pieces = {"[", "]", "\r\n", "\r\n", "A", "B", "k", "=", "1", "x", "[A]", "\r\nk="};
  for (int round = 0; round < 3000; ++round) {
    Text t;
    for (int n = std::uniform_int_distribution<int>(0, 40)(rng); n > 0; --n)
      t += pieces[std::uniform_int_distribution<size_t>(0, pieces.size() - 1)(rng)];
    store_->set_all_text(t);
    SCOPED_TRACE(shown(t));
    Names out;
    store_->list_sections_with_key("k", out);
    ASSERT_EQ(out, literal::sections_with_key(t, "k"));
    // The section "A]\r\n[" can only match a bracket pair that spans lines.
    for (const char* section : {"", "A", "B", "A]\r\n["}) {
      for (const char* value : {"1", ""}) {
        store_->list_keys_with_value(value, out, section);
        ASSERT_EQ(out, literal::keys_with_value(t, value, section)) << section << "/" << value;
      }
    }
  }
}

// --- Events during a listing ---------------------------------------------------------------------

TEST_F(EditsTest, ListingGoesOnFromItsOwnLineAfterAHandlerEditsTheHeldFile) {
  Text p = open_with(lines({"[A]", "a=1", "b=2", "[B]", "c=3", "d=4"}));
  Names out;
  // The handler's write sets the held file's position at d's value; the listing must still read
  // on from the line after the one it read, and see the changed text.
  run_with_handler([&] { store_->list_keys(out); },
                   [&](int call) {
                     // The write happens at the listing's second pump call, once a and b have been
                     // read, and adds e at the end of B.
                     if (call == 2) store_->write_value("B", "e", "5");
                   });
  EXPECT_EQ(out, (Names{"a", "b", "c", "d", "e"}));
  EXPECT_EQ(disk(p), text());
}

TEST_F(EditsTest, BufferListingsSeeEditsMadeDuringThem) {
  open_with(lines({"[A]", "k=1", "[B]", "k=2", "[C]", "k=3"}));
  Names out;
  run_with_handler([&] { store_->list_sections_with_key("k", out); },
                   [&](int call) {
                     // The rename lands before the walk reaches C, so the new name is listed.
                     if (call == 1) store_->rename_section("C", "Z");
                   });
  EXPECT_EQ(out, (Names{"A", "B", "Z"}));
  run_with_handler([&] { store_->list_keys_with_value("", out, "B"); },
                   [&](int call) {
                     // Writing an empty value turns "k=2" into "k=", which the empty-value search
                     // then lists in B.
                     if (call == 1) store_->write_value("B", "k", "");
                   });
  EXPECT_EQ(out, (Names{"k"}));
}

// --- text_between --------------------------------------------------------------------------------

TEST(TextBetweenTest, WorkedExamples) {
  // start is both input and output; stored is the position expected after the call.
  struct Case {
    const char* name;
    Text text, left, right;
    int32_t start;
    bool reverse;
    int32_t left_offset, right_offset;
    Text result;
    int32_t stored;
  } cases[] = {
      {"forward from 0", "a[b]c[d]e", "[", "]", 0, false, 0, 0, "b", 5},
      {"forward from 5", "a[b]c[d]e", "[", "]", 5, false, 0, 0, "d", 9},
      {"forward from 9", "a[b]c[d]e", "[", "]", 9, false, 0, 0, "", 9},
      {"reverse from 0", "a[b]c[d]e", "[", "]", 0, true, 0, 0, "d", 6},
      {"reverse from 6", "a[b]c[d]e", "[", "]", 6, true, 0, 0, "b", 2},
      {"reverse from 2", "a[b]c[d]e", "[", "]", 2, true, 0, 0, "", 2},
      {"reverse from 1 finds nothing", "a[b]c[d]e", "[", "]", 1, true, 0, 0, "", 1},
      {"empty left marker", "key=value", "", "=", 0, false, 0, 0, "key", 13},
      {"empty right marker", "key=value", "=", "", 0, false, 0, 0, "value", 5 + 8 + 5},
      {"empty left marker from 3", "key=value", "", "=", 3, false, 0, 0, "", 3},
      {"marker case", "ABxcd", "ab", "CD", 0, false, 0, 0, "x", 6},
      {"two single quotes stand for a double quote", "a\"bc\"d\"e", "''", "''", 0, false, 0, 0,
       "bc", 6},
      {"second try without double quotes", "axbyz", "\"x", "y", 0, false, 0, 0, "b", 5},
      {"offsets", "[abcd]", "[", "]", 0, false, 1, 1, "bc", 7},
      {"negative left offset", "[abcd]", "[", "]", 0, false, -1, 0, "[abcd", 7},
      {"offsets past the markers", "[abcd]", "[", "]", 0, false, 3, 2, "", 7},
      {"right marker before the left one", "]a[", "[", "]", 0, false, 0, 0, "", 0},
      {"no match from the second byte of a character", gbk("[癩]x]"), "[", "]", 0, false, 0, 0,
       gbk("癩"), 5},
      {"huge offsets do not overflow", "[abcd]", "[", "]", 0, false, INT32_MAX, INT32_MIN, "", 7},
  };
  // Forward, the stored position is the 1-based position just past the right marker: in
  // "a[b]c[d]e" it is 5, then 9. In reverse it is the position of the left marker: 6, then 2. With
  // no match it stays unchanged.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int32_t start = c.start;
    EXPECT_EQ(
        text_between(c.text, c.left, c.right, &start, c.reverse, c.left_offset, c.right_offset),
        c.result);
    EXPECT_EQ(start, c.stored);
  }
}

TEST(TextBetweenTest, KeepQuotesAndDefaults) {
  // With the last argument true the two single quotes are matched as written; by default they
  // become a double quote, which this text does not hold.
  EXPECT_EQ(text_between("a''b''c", "''", "''", nullptr, false, 0, 0, true), "b");
  EXPECT_EQ(text_between("a''b''c", "''", "''"), "");
  EXPECT_EQ(text_between("x[1]y", "[", "]"), "1");
  // With both markers empty the whole text comes back.
  EXPECT_EQ(text_between("abc", "", ""), "abc");
  EXPECT_EQ(START_SENTINEL, gbk("#澄枫头#"));
  EXPECT_EQ(END_SENTINEL, gbk("#澄枫尾#"));
  EXPECT_EQ(START_SENTINEL.size(), 8u);
}

TEST(TextBetweenTest, WalksThroughAllPairsBothWays) {
  const Text text = "<1><22><333>";
  Names forward, backward;
  // Each call resumes from the stored position, and an unchanged position means there are no more
  // pairs; in reverse, a start of 0 begins at the text's end.
  for (int32_t pos = 0;;) {
    int32_t before = pos;
    Text piece = text_between(text, "<", ">", &pos);
    if (pos == before) break;
    forward.push_back(piece);
  }
  for (int32_t pos = 0;;) {
    int32_t before = pos;
    Text piece = text_between(text, "<", ">", &pos, true);
    if (pos == before) break;
    backward.push_back(piece);
  }
  EXPECT_EQ(forward, (Names{"1", "22", "333"}));
  EXPECT_EQ(backward, (Names{"333", "22", "1"}));
}

TEST(TextBetweenTest, UnquoteMarker) {
  // Single quotes are paired from the left, and each pair becomes a double quote; an odd quote
  // left at the end stays.
  EXPECT_EQ(unquote_marker("''"), "\"");
  EXPECT_EQ(unquote_marker("'''"), "\"'");
  EXPECT_EQ(unquote_marker("''''"), "\"\"");
  EXPECT_EQ(unquote_marker("a'b"), "a'b");
}

// --- save_as -------------------------------------------------------------------------------------

TEST_F(EditsTest, SaveAsWritesTheWholeTextAndChangesNothingElse) {
  Text p = open_with(lines({"[A]", "x=1"}));
  store_->write_value("A", "y", "2");
  Text other = path("copy.ini");
  EXPECT_TRUE(store_->save_as(other));
  EXPECT_EQ(disk(other), text());
  // The held file denies other writers, its own store's save_as included; it holds every change.
  EXPECT_FALSE(store_->save_as());
  EXPECT_FALSE(store_->save_as(p));
  EXPECT_EQ(disk(p), text());
  // A failed or successful save_as leaves the names and the held handle unchanged.
  EXPECT_EQ(store_->loaded_name, p);
  EXPECT_EQ(store_->file_name, p);
  EXPECT_NE(store_->held_file, 0);
  EXPECT_FALSE(store_->save_as(path("no/such/folder.ini")));
}

TEST_F(EditsTest, SaveAsWithoutNameWritesTheLoadedFile) {
  Text p = open_with(lines({"[A]", "x=1"}), STORAGE_FILE_LOADED);
  // In loaded mode a write changes only the buffer until save_as() with no name writes the loaded
  // file.
  store_->write_value("A", "x", "2");
  EXPECT_EQ(disk(p), lines({"[A]", "x=1"}));
  EXPECT_TRUE(store_->save_as());
  EXPECT_EQ(disk(p), lines({"[A]", "x=2"}));
}

}  // namespace
}  // namespace settings::edits_testing
