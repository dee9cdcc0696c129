// The section index, the key positions and the listings served from memory must give what plain
// searches of the text give, byte for byte. Two stores take the same long random sequences of
// edits on messy texts: one with the index (holding its file), one searching the text as it
// stands. Every read, header search and result is compared between them, including the number of
// event pumps each operation makes (handlers edit the text inside some of them). The listings are
// compared with plain implementations of their rules kept here.
#include <gtest/gtest.h>

#include <random>

#include "settings/text_between.h"
#include "test_store_edits_support.h"

namespace settings::edits_testing {
namespace {

using Texts = std::vector<Text>;

constexpr size_t NONE = std::string::npos;

// The last occurrence of `what` lying wholly before index end; NONE when none.
size_t last_before(const std::string& text, const std::string& what, size_t end) {
  if (end < what.size()) return NONE;
  return text.rfind(what, std::min(end, text.size()) - what.size());
}

// The key listing by value, step by step as its rules read, counting the step-up pumps.
Texts plain_keys_with_value(const std::string& text, const Text& value, const Text& section,
                            int& pumps) {
  Texts keys;
  const Text pattern = "=" + (value.empty() ? Text("\r\n") : value);
  size_t search = 0;
  while (true) {
    ++pumps;
    size_t q = text.find(pattern, search);
    if (q == NONE) return keys;
    size_t crlf = last_before(text, "\r\n", q);
    size_t s = crlf == NONE ? 0 : crlf + 2;
    search = q + 1;
    if (!section.empty()) {
      bool counts = false;
      size_t end = s + 1;
      while (true) {
        ++pumps;
        size_t r = last_before(text, "]\r\n", end);
        if (r == NONE) break;
        size_t b = r == 0 ? NONE : text.rfind('[', r - 1);
        if (b == NONE) {
          end = r;
          continue;
        }
        Text name = text.substr(b + 1, r - b - 1);
        if (name == section) {
          counts = true;
          break;
        }
        if (name.find("\r\n") == NONE) break;
        end = r;
      }
      if (!counts) continue;
    }
    keys.push_back(text.substr(s, q - s));
  }
}

// The lines as the filtered listings read them.
Texts plain_lines(const std::string& text) {
  Texts out;
  size_t at = 0;
  while (at < text.size()) {
    size_t lf = text.find('\n', at);
    Text line = text.substr(at, lf == NONE ? NONE : lf - at);
    if (lf != NONE && !line.empty() && line.back() == '\r') line.pop_back();
    out.push_back(line);
    at = lf == NONE ? text.size() : lf + 1;
  }
  return out;
}

bool header_line(const Text& line) {
  return line.size() >= 2 && line.front() == '[' && line.back() == ']';
}

Texts plain_sections(const std::string& text) {
  Texts out;
  for (const Text& line : plain_lines(text)) {
    if (header_line(line)) out.push_back(text_between(line, "[", "]"));
  }
  return out;
}

Texts plain_keys_of(const std::string& text, const Text& section) {
  Texts out;
  bool chosen = false;
  for (const Text& line : plain_lines(text)) {
    if (header_line(line)) {
      chosen = section.empty() || line == "[" + section + "]";
    } else if (chosen) {
      Text key = text_between(line, Text(), "=");
      if (!key.empty()) out.push_back(key);
    }
  }
  return out;
}

class LookupIndexTest : public RandomTextsTest {
 protected:
  const Texts names_ = {"A",   "B",      "a",         "A B",  "",
                        "x=y", "A\r\nB", "[A",        "A]",   "]",
                        "\r",  "\n",     "long name", "\x1A", std::string(1, '\0')};
  const Texts values_ = {"",   "1",  "22",   "[x]",    "]",     "v\r\n[B]", "a\r\nk=2", "=",
                         "[A", "\n", "\x1A", "333333", "value", "[A]",      "x[B]y"};
  const Texts line_kinds_ = {"[A]",
                             "[B]",
                             "[A] ",
                             "q=[A]",
                             "[A\r\nB]",
                             "[a]b]",
                             "k=1",
                             "k=",
                             "[k=1]",
                             "x=[y]",
                             "z]",
                             "[",
                             "]",
                             "=",
                             ";c",
                             "[long name]",
                             "[]",
                             "\x1A[A]",
                             std::string("k=\0", 3),
                             "A=1",
                             "[x=y]"};
  const Texts breaks_ = {"\r\n", "\r\n", "\r\n", "\r\n", "\n", "\r", ""};

  Text random_text() { return RandomTextsTest::random_text(line_kinds_, breaks_, 30); }

  // One operation on a store; what it gave, as text, for comparing.
  using Op = std::function<Text(SettingsStore&)>;

  Op random_op() {
    Text s = one_of(names_), k = pick(2) ? Text("k") : one_of(names_), v = one_of(values_);
    Text n = one_of(names_);
    int32_t from = static_cast<int32_t>(pick(80)) - 2, to = static_cast<int32_t>(pick(90));
    switch (pick(9)) {
      case 0:
      case 1:
        return [=](SettingsStore& st) { return std::to_string(st.write_value(s, k, v, true)); };
      case 2:
      case 3: {
        bool empty_is_default = pick(2);
        return [=](SettingsStore& st) { return st.read_value(s, k, "<d>", empty_is_default); };
      }
      case 4:
        return [=](SettingsStore& st) {
          return std::to_string(st.find_section_header_between(from, to));
        };
      case 5: {
        Text key = pick(2) ? Text() : k;
        return [=](SettingsStore& st) {
          return std::to_string(st.delete_key_or_section(s, key, true));
        };
      }
      case 6:
        return [=](SettingsStore& st) { return std::to_string(st.rename_section(s, n, true)); };
      case 7:
        return [=](SettingsStore& st) { return std::to_string(st.rename_key(s, k, n, true)); };
      default: {
        Text t = random_text();
        bool append = pick(3) == 0;
        return [=](SettingsStore& st) {
          st.set_all_text(t, append);
          return Text();
        };
      }
    }
  }

  // Runs the operation with an event handler that makes one edit of its own at the given pump
  // call; gives the result and the number of pump calls.
  std::pair<Text, int> run(SettingsStore& st, const Op& op, int edit_at, const Op& edit) {
    Text result;
    int calls = run_with_handler([&] { result = op(st); },
                                 [&](int call) {
                                   if (call == edit_at) edit(st);
                                 });
    return {result, calls};
  }

  void compare_listings(SettingsStore& indexed, SettingsStore& plain) {
    const std::string& text = plain.text_buffer.data;
    Text value = pick(2) ? Text("1") : one_of(values_);
    Text section = pick(3) ? one_of(names_) : Text();
    int plain_pumps = 0;
    Texts expected = plain_keys_with_value(text, value, section, plain_pumps);
    for (SettingsStore* st : {&indexed, &plain}) {
      Texts out;
      int pumps =
          run_with_handler([&] { st->list_keys_with_value(value, out, section); }, [](int) {});
      ASSERT_EQ(out, expected) << "value " << shown(value) << " section " << shown(section);
      ASSERT_EQ(pumps, plain_pumps);
      st->list_sections(out);
      ASSERT_EQ(out, plain_sections(text));
      st->list_keys(out, "", "", section);
      ASSERT_EQ(out, plain_keys_of(text, section));
    }
    Texts with_key, plain_with_key;
    indexed.list_sections_with_key("k", with_key);
    plain.list_sections_with_key("k", plain_with_key);
    ASSERT_EQ(with_key, plain_with_key);
  }

  void run_sequence(uint32_t seed, int rounds, int steps) {
    rng_.seed(seed);
    Text p = path("index.ini");
    for (int round = 0; round < rounds; ++round) {
      Text start = random_text();
      store_->close();
      put(p, start);
      ASSERT_TRUE(store_->open(p));
      StorePtr plain(create_settings_object());
      plain->lookup_index_enabled = false;
      ASSERT_TRUE(plain->load_file(p, true));  // the same bytes, zero bytes included; no file held
      for (int step = 0; step < steps; ++step) {
        SCOPED_TRACE("seed " + std::to_string(seed) + " round " + std::to_string(round) + " step " +
                     std::to_string(step));
        if (pick(8) == 0) {
          compare_listings(*store_, *plain);
          continue;
        }
        if (pick(2) == 0) {
          // Searches of a few sections, the same on both stores: the second search of a text
          // builds the index, so that the operation below works from it. The last section read
          // keeps its key positions (found and missing keys alike) for the operation to follow.
          Texts sections = {"A", "B", "a"};
          std::swap(sections[pick(3)], sections[2]);
          for (const Text& section : sections) {
            ASSERT_EQ(store_->read_value(section, "k"), plain->read_value(section, "k"));
          }
          for (const Text& key : {one_of(names_), one_of(names_)}) {
            ASSERT_EQ(store_->read_value(sections[2], key), plain->read_value(sections[2], key));
          }
        }
        Op op = random_op();
        Op edit = random_op();
        int edit_at = pick(3) == 0 ? static_cast<int>(pick(4)) + 1 : 0;
        auto [indexed_result, indexed_pumps] = run(*store_, op, edit_at, edit);
        auto [plain_result, plain_pumps] = run(*plain, op, edit_at, edit);
        ASSERT_EQ(shown(indexed_result), shown(plain_result)) << "text " << shown(text());
        ASSERT_EQ(indexed_pumps, plain_pumps);
        ASSERT_EQ(shown(text()), shown(plain->text_buffer.data));
        ASSERT_EQ(disk(p), text());
        ASSERT_EQ(store_->cached_section, plain->cached_section);
        ASSERT_EQ(store_->cached_header_pos, plain->cached_header_pos);
        ASSERT_EQ(store_->cached_header_end, plain->cached_header_end);
        ASSERT_EQ(store_->cache_hit, plain->cache_hit);
      }
    }
  }
};

TEST_F(LookupIndexTest, MessyTextsThroughLongEditSequencesSeed1) { run_sequence(1, 40, 120); }
TEST_F(LookupIndexTest, MessyTextsThroughLongEditSequencesSeed2) { run_sequence(4242, 40, 120); }
TEST_F(LookupIndexTest, MessyTextsThroughLongEditSequencesSeed3) {
  run_sequence(20261214, 40, 120);
}

// Texts built for the index's own shortcuts: values changed in place before later sections, key
// lines added to a section above others and at the text's end, sections appended after a last
// line that becomes a header, and repeated reads of keys whose lines moved.
TEST_F(LookupIndexTest, FollowsTheTextThroughWritesThatMoveLaterSections) {
  StorePtr plain(create_settings_object());
  plain->lookup_index_enabled = false;
  const Text start = lines({"[A]", "x=1", "q=[B]", "[B]", "y=2", "[C]"});
  store_->set_all_text(start);
  plain->set_all_text(start);
  struct Write {
    Text section, key, value;
  };
  const std::vector<Write> writes = {
      {"A", "x", "a much longer value"},
      {"B", "y", "3"},
      {"A", "x", ""},
      {"B", "y", "4"},
      {"A", "new", "5"},
      {"B", "y", "5"},
      {"C", "c", "6"},
      {"B", "y", "6"},
      {"D", "d", "[x]"},
      {"C", "c", "v\r\n[E]"},
      {"E", "e", "7"},
      {"B", "y", "7"},
      {"A", "x", "1"},
      {"A=1", "k", "1"},
      {"B", "y", "8"},
  };
  for (const Write& w : writes) {
    SCOPED_TRACE(w.section + "/" + w.key + "=" + shown(w.value));
    ASSERT_EQ(store_->write_value(w.section, w.key, w.value, true),
              plain->write_value(w.section, w.key, w.value, true));
    ASSERT_EQ(shown(text()), shown(plain->text_buffer.data));
    for (const Text s : {"A", "B", "C", "D", "E", "A=1"}) {
      for (const Text k : {"x", "y", "new", "c", "d", "e", "k", "[E]\r\ne"}) {
        ASSERT_EQ(store_->read_value(s, k, "<d>"), plain->read_value(s, k, "<d>")) << s << "/" << k;
      }
    }
  }
}

// Deleting a key's line keeps the index and the key positions where they can follow it: a line
// holding a bracketed name, a last line whose going unmakes the header above it, and a key holding
// CR LF that the join of the lines around the deleted one now matches. Each case reads the text
// first (building the index and the key positions of the deleted key's section), deletes, and
// compares every read with a store that searches the text.
TEST_F(LookupIndexTest, FollowsKeyLineDeletes) {
  struct Case {
    Text text, section, key;
  };
  const std::vector<Case> cases = {
      {lines({"[A]", "k=[B]", "y=1", "[B]", "y=2"}), "A", "k"},
      {lines({"[A]", "k=x[B]y", "[B]", "k=2", "[C]", "k=3"}), "A", "k"},
      {lines({"[A]", "k=1", "[B]", "y=2"}), "B", "y"},
      {lines({"[A]", "k=1", "[B]", "[C]", "y=2"}), "C", "y"},
      {lines({"[A]", "x", "z=0", "k=1", "[B]", "k=2"}), "A", "z"},
      {lines({"[A]", "x", "k=1", "[B]", "y=2"}), "A", "x\r\nk"},
      {lines({"[B]", "y=0", "[A]", "q=1", "k=2", "[C]", "y=3"}), "A", "q"},
  };
  const Texts sections = {"A", "B", "C"};
  const Texts keys = {"k", "y", "q", "z", "x\r\nk", "[B]"};
  for (const Case& c : cases) {
    SCOPED_TRACE(shown(c.text) + " delete " + c.section + "/" + shown(c.key));
    StorePtr plain(create_settings_object());
    plain->lookup_index_enabled = false;
    store_->set_all_text(c.text);
    plain->set_all_text(c.text);
    for (int pass = 0; pass < 2; ++pass) {
      for (const Text& s : sections) {
        const Text& section = s == "C" ? c.section : s;  // the deleted key's section read last
        for (const Text& k : keys) {
          ASSERT_EQ(store_->read_value(section, k, "<d>"), plain->read_value(section, k, "<d>"));
        }
      }
    }
    ASSERT_EQ(store_->delete_key_or_section(c.section, c.key, true),
              plain->delete_key_or_section(c.section, c.key, true));
    ASSERT_EQ(shown(text()), shown(plain->text_buffer.data));
    for (int32_t from : {1, 4, 9}) {
      ASSERT_EQ(store_->find_section_header_between(from, INT32_MAX),
                plain->find_section_header_between(from, INT32_MAX));
    }
    for (const Text& s : {c.section, Text("A"), Text("B"), Text("C")}) {
      for (const Text& k : keys) {
        ASSERT_EQ(store_->read_value(s, k, "<d>"), plain->read_value(s, k, "<d>")) << s << "/" << k;
      }
      ASSERT_EQ(store_->write_value(s, "n", "1", true), plain->write_value(s, "n", "1", true));
      ASSERT_EQ(shown(text()), shown(plain->text_buffer.data));
    }
  }
}

// A key holding CR LF that was missing becomes present when a write adds a key line that completes
// it: the key positions of the section must not keep the old "missing".
TEST_F(LookupIndexTest, AKeyHoldingCrLfFoundOnceAWriteCompletesIt) {
  store_->set_all_text("[H]\r\na");
  for (int pass = 0; pass < 2; ++pass) ASSERT_EQ(store_->read_value("H", "a\r\nkey", "d"), "d");
  ASSERT_EQ(store_->write_value("H", "key", "v", true), RESULT_OK);
  EXPECT_EQ(store_->read_value("H", "a\r\nkey", "d"), "v");
  ASSERT_EQ(store_->write_value("H", "a\r\nkey", "w", true), RESULT_OK);
  EXPECT_EQ(shown(text()), shown("[H]\r\na\r\nkey=w"));
}

// Reads made by event handlers in the middle of writes, at every pump of every pass, must give
// what a fresh search of the text of that moment gives: the index and the key positions follow
// each step of a write (a section appended, a key line inserted, a value set), not only whole
// writes. The reference is a store with the index off, given the text as it stands.
class FollowersMidWriteTest : public LookupIndexTest {
 protected:
  // The section written is read first (what the write's followers kept for it is used) and last
  // (what the write does next must be followed from the positions kept for it).
  void check_reads_now(const Text& written, const Texts& sections, const Texts& keys) {
    StorePtr fresh(create_settings_object());
    fresh->lookup_index_enabled = false;
    fresh->set_all_text(text());
    Texts order = {written};
    order.insert(order.end(), sections.begin(), sections.end());
    order.push_back(written);
    for (const Text& s : order) {
      for (const Text& k : keys) {
        ASSERT_EQ(shown(store_->read_value(s, k, "<d>")), shown(fresh->read_value(s, k, "<d>")))
            << "mid-write read " << shown(s) << "/" << shown(k) << " of " << shown(text());
      }
    }
    check_headers_now(*fresh);
  }

  // The real header search from every position, and with its range ending right at each header's
  // CR LF and "]": a header the index took up as a write made it real must stand exactly there.
  void check_headers_now(SettingsStore& fresh) {
    const auto n = static_cast<int32_t>(text().size());
    for (int32_t from = 0; from <= n + 1; ++from) {
      const int32_t a = fresh.find_section_header_between(from, INT32_MAX);
      ASSERT_EQ(store_->find_section_header_between(from, INT32_MAX), a)
          << "headers from " << from << " of " << shown(text());
      if (a == -1) continue;
      const auto close = static_cast<int32_t>(text().find("]\r\n", static_cast<size_t>(a))) + 1;
      for (int32_t to : {a - 2, a - 1, close - 1, close, close + 1}) {
        ASSERT_EQ(store_->find_section_header_between(from, to),
                  fresh.find_section_header_between(from, to))
            << "headers from " << from << " to " << to << " of " << shown(text());
      }
    }
  }
};

TEST_F(FollowersMidWriteTest, TheWorkedCaseOfAHeaderMadeRealByAnAppend) {
  store_->set_all_text(lines({"[W]", "x=1", "[X]"}));
  // Builds the index, so that the write below follows it.
  for (int pass = 0; pass < 2; ++pass) ASSERT_EQ(store_->read_value("W", "x"), "1");
  Text seen = "<not read>";
  run_with_handler([&] { store_->write_value("k=1", "z", "v", true); },
                   [&](int) {
                     if (text().find("[k=1]") != Text::npos && seen == "<not read>")
                       seen = store_->read_value("W", "[k", "<d>");
                   });
  EXPECT_EQ(seen, "<d>");
}

// A last line "[" ... "]" becomes a real header when a write adds a line after it: the text's
// first line, a header right at the text's start, and one below a line ended by LF alone.
TEST_F(FollowersMidWriteTest, ALastLineMadeARealHeaderByAWrite) {
  struct Case {
    Text text, section, key;
  };
  const std::vector<Case> cases = {
      {"\r\n[X]", "X", "k"},    {"\r\n[X]", "Y", "k"},       {"[X]", "X", "k"},
      {"a\n\r\n[X]", "X", "k"}, {"[W]\r\nx\n[X]", "X", "k"}, {"[W]\r\nx=1\r\n[X]", "W", "[X]\r\nk"},
  };
  const Texts sections = {"W", "X", "Y"};
  const Texts keys = {"k", "x", "[X]\r\nk"};
  for (const Case& c : cases) {
    SCOPED_TRACE(shown(c.text) + " write " + c.section + "/" + shown(c.key));
    store_->set_all_text(c.text);
    for (int pass = 0; pass < 2; ++pass) store_->read_value(c.section, c.key);
    run_with_handler([&] { store_->write_value(c.section, c.key, "v", true); },
                     [&](int) { check_reads_now(c.section, sections, keys); });
    if (HasFatalFailure()) return;
    check_reads_now(c.section, sections, keys);
    if (HasFatalFailure()) return;
  }
}

TEST_F(FollowersMidWriteTest, EveryReadInTheMiddleOfWritesMatchesAFreshSearch) {
  rng_.seed(5);
  const Texts sections = {"A", "B", "a", "k=1", "[A", "A\r\nB", ""};
  // Keys holding CR LF that a new line "n=" below a line "z]", ";c", "[" or "[A] " completes.
  const Texts keys = {"k",      "x",         "[k",  "n", "z]\r\nn", ";c\r\nn",
                      "[\r\nn", "[A] \r\nn", "k=1", "z", "=",       "]\r\nk"};
  for (int round = 0; round < 60; ++round) {
    store_->set_all_text(random_text());
    for (int step = 0; step < 25; ++step) {
      SCOPED_TRACE("round " + std::to_string(round) + " step " + std::to_string(step));
      // Reads of the section written next, first, so that the index and the key positions are
      // built and then followed through the write.
      const Text s = one_of(sections), k = pick(2) ? one_of(keys) : Text("n");
      for (int pass = 0; pass < 2; ++pass) {
        for (const Text& key : keys) store_->read_value(s, key);
      }
      const Text v = one_of(values_);
      run_with_handler([&] { store_->write_value(s, k, v, true); },
                       [&](int) { check_reads_now(s, sections, keys); });
      if (HasFatalFailure()) return;
      check_reads_now(s, sections, keys);
      if (HasFatalFailure()) return;
    }
  }
}

// A section name holding CR LF is compared with the bracketed name before the name's CR LF sends
// the walk further up, so the key written under that name is listed under it.
TEST_F(LookupIndexTest, KeysWithValueFindASectionWhoseNameHoldsCrLf) {
  ASSERT_EQ(store_->write_value("A\r\nB", "k", "1", true), RESULT_OK);
  ASSERT_EQ(store_->read_value("A\r\nB", "k"), "1");
  Texts keys;
  EXPECT_EQ(store_->list_keys_with_value("1", keys, "A\r\nB"), 1);
  EXPECT_EQ(keys, Texts{"k"});
  EXPECT_EQ(store_->list_keys_with_value("1", keys, "A"), 0);
}

}  // namespace
}  // namespace settings::edits_testing
