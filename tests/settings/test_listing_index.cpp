// The listings answered from the section index must list exactly what the walk over the whole text
// lists. Two stores take the same random edits of messy texts: one holding its file with the index
// on, one with the index switched off, which walks the text line by line and searches it from its
// start. After every edit each listing, with every kind of filter, is compared between them.
#include <gtest/gtest.h>

#include <random>

#include "platform/gbk.h"
#include "test_store_edits_support.h"

namespace settings::edits_testing {
namespace {

using Texts = std::vector<Text>;

class ListingIndexTest : public RandomTextsTest {
 protected:
  // Section names: plain ones, one that differs only by case, names holding the bytes the index
  // records no name with, an empty one, and a double-byte name whose trail byte is "]".
  const Texts names_ = {"A",  "B",  "a",  "A B", "",  "x=y", "A\r\nB",
                        "[A", "A]", "\r", "\n",  "k", "AB",  platform::gbk("癩")};
  const Texts values_ = {"",  "1",  "22", "[x]", "]",  "v\r\n[B]",       "a\r\nk=2",
                         "=", "[A", "\n", "1]",  "10", "x\r\n[A]\r\nk=1"};
  // Lines as the line-by-line listings and the buffer searches tell them apart: headers, headers
  // with trailing bytes or split over two lines, header-like key lines, key lines holding "="
  // twice, "]" CR LF lines without "[", zero bytes, a double-byte name.
  const Texts line_kinds_ = {"[A]",
                             "[B]",
                             "[A]",
                             "[A] ",
                             "q=[A]",
                             "[A\r\nB]",
                             "[a]b]",
                             "k=1",
                             "k=1",
                             "k=",
                             "k=10",
                             "[k=1]",
                             "x=[y]",
                             "z]",
                             "[",
                             "]",
                             "=",
                             "m=1=1",
                             "[]",
                             "\x1A[A]",
                             "[x=y]",
                             "A=1",
                             "[A B]",
                             "[a]",
                             "[AB]",
                             "k=1]",
                             "[A]x",
                             std::string("k=\0", 3),
                             platform::gbk("[癩]"),
                             platform::gbk("[癩")};
  // Mostly CR LF; LF or CR alone, and nothing (two lines run together), now and then.
  const Texts breaks_ = {"\r\n", "\r\n", "\r\n", "\r\n", "\r\n", "\n", "\r", ""};

  Text random_text() { return RandomTextsTest::random_text(line_kinds_, breaks_, 40); }

  // One edit, made the same way on both stores. Value writes are the most common, since the index
  // follows them in place; the other edits make it be built again.
  void edit_both(SettingsStore& indexed, SettingsStore& plain) {
    const Text s = pick(3) ? one_of(names_) : Text("A");
    const Text k = pick(2) ? Text("k") : one_of(names_);
    const Text v = one_of(values_);
    const Text n = one_of(names_);
    const Text deleted_key = pick(2) ? Text() : k;
    const Text appended = "\r\n" + one_of(line_kinds_);
    const size_t kind = pick(12);
    for (SettingsStore* st : {&indexed, &plain}) {
      switch (kind) {
        case 0:
          st->delete_key_or_section(s, deleted_key, true);
          break;
        case 1:
          st->rename_section(s, n, true);
          break;
        case 2:
          st->rename_key(s, k, n, true);
          break;
        case 3:
          st->set_all_text(appended, true);
          break;
        default:
          st->write_value(s, k, v, true);
      }
    }
  }

  void compare_all(SettingsStore& indexed, SettingsStore& plain) {
    ASSERT_EQ(shown(indexed.text_buffer.data), shown(plain.text_buffer.data));
    Texts got, expected;
    const Texts filters = {"", "A", "[A", "B]", "a", "k", "1"};
    for (const Text& must : filters) {
      for (const Text& must_not : {Text(), Text("A"), Text("]")}) {
        indexed.list_sections(got, must, must_not);
        plain.list_sections(expected, must, must_not);
        ASSERT_EQ(got, expected) << "sections " << shown(must) << " / " << shown(must_not);
      }
    }
    Texts sections = names_;
    sections.push_back("A]\r\n[");
    for (const Text& section : sections) {
      for (const Text& value : {Text("1"), Text(""), Text("1]"), Text("[y]")}) {
        indexed.list_keys_with_value(value, got, section);
        plain.list_keys_with_value(value, expected, section);
        ASSERT_EQ(got, expected) << "keys with value " << shown(value) << " in " << shown(section);
      }
      indexed.list_keys(got, "", "", section);
      plain.list_keys(expected, "", "", section);
      ASSERT_EQ(got, expected) << "keys of " << shown(section);
      const Text kc = one_of(filters), ke = one_of(filters);
      const Text sc = pick(2) ? Text() : one_of(filters), se = pick(2) ? Text() : one_of(filters);
      indexed.list_keys(got, kc, ke, section, sc, se);
      plain.list_keys(expected, kc, ke, section, sc, se);
      ASSERT_EQ(got, expected) << "keys of " << shown(section) << " filtered by " << shown(kc)
                               << " / " << shown(ke) << " / " << shown(sc) << " / " << shown(se);
    }
    // Sections chosen by the filters on their header lines alone.
    for (const Text& sc : filters) {
      for (const Text& se : {Text(), Text("B"), Text("[")}) {
        indexed.list_keys(got, "", "", "", sc, se);
        plain.list_keys(expected, "", "", "", sc, se);
        ASSERT_EQ(got, expected) << "keys of sections with " << shown(sc) << " / " << shown(se);
      }
    }
  }

  void run_sequence(uint32_t seed, int rounds, int steps) {
    rng_.seed(seed);
    const Text p = path("listing.ini");
    for (int round = 0; round < rounds; ++round) {
      const Text start = random_text();
      store_->close();
      put(p, start);
      ASSERT_TRUE(store_->open(p));
      StorePtr plain(create_settings_object());
      plain->lookup_index_enabled = false;
      ASSERT_TRUE(plain->load_file(p, true));
      for (int step = 0; step < steps; ++step) {
        SCOPED_TRACE("seed " + std::to_string(seed) + " round " + std::to_string(round) + " step " +
                     std::to_string(step) + " text " + shown(text()));
        compare_all(*store_, *plain);
        if (HasFatalFailure()) return;
        // A read now and then keeps the section cache and the key positions in play, as a
        // program reading a setting before it writes one does.
        if (pick(2)) {
          const Text s = one_of(names_);
          ASSERT_EQ(store_->read_value(s, "k", "<d>"), plain->read_value(s, "k", "<d>"));
        }
        edit_both(*store_, *plain);
      }
    }
  }
};

TEST_F(ListingIndexTest, MessyTextsThroughRandomEditsSeed1) { run_sequence(7, 60, 40); }
TEST_F(ListingIndexTest, MessyTextsThroughRandomEditsSeed2) { run_sequence(90210, 60, 40); }

// Texts made for the stretches that the filtered listing by value searches: a key line counts
// only after a header of its section and before the next bracketed name of another one that ends
// its line, while other lines ending in "]" between them still decide it on the way up.
TEST_F(ListingIndexTest, KeysWithValueByIndexWorkedExamples) {
  struct Case {
    const char* name;
    Text text, value, section;
    Texts expected;
  } cases[] = {
      {"the section named twice lists both stretches",
       lines({"[A]", "k=1", "[B]", "k=1", "[A]", "m=1"}),
       "1",
       "A",
       {"k", "m"}},
      {"a name on a value line ends the stretch",
       lines({"[A]", "k=1", "x=[y]", "m=1"}),
       "1",
       "A",
       {"k"}},
      {"a header not at a line start begins a stretch",
       lines({"q=[A]", "k=1", "[B]", "m=1"}),
       "1",
       "A",
       {"k"}},
      {"a name holding CR LF above does not stop the walk",
       lines({"[A]", "k=1", "[x", "y]", "m=1", "[B]", "n=1"}),
       "1",
       "A",
       {"k", "m"}},
      {"a line ending in ] without [ in the stretch", lines({"[A]", "z]", "k=1"}), "1", "A", {"k"}},
      {"a line with two names ends nothing the index sees",
       lines({"[A]", "[a]b]", "k=1"}),
       "1",
       "A",
       {}},
      {"the header as the last line begins no stretch", lines({"k=1", "[A]"}), "1", "A", {}},
      {"a header followed by a lone LF begins no stretch", "[A]\nk=1\r\n", "1", "A", {}},
      {"the empty value is found before CR LF only",
       lines({"[B]", "k=", "[A]", "k=", "m="}),
       "",
       "A",
       {"k"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    store_->set_all_text(c.text);
    Texts got;
    EXPECT_EQ(store_->list_keys_with_value(c.value, got, c.section),
              static_cast<int32_t>(c.expected.size()));
    EXPECT_EQ(got, c.expected);
  }
}

// While an event handler can run, a listing walks the text and lets events run once per line, so
// that an edit a handler makes shows in the rest of the listing exactly where the walk reaches
// it: the store with the index gives what the store without it gives, pump for pump.
TEST_F(ListingIndexTest, WhileHandlersCanRunTheListingsWalk) {
  const Text start = lines({"[A]", "k=1", "[B]", "m=1", "n=2", "[C]", "k=3", "[B]", "z=1"});
  using Listing = std::function<int32_t(SettingsStore&, Texts&)>;
  const std::vector<std::pair<const char*, Listing>> listings = {
      {"sections", [](SettingsStore& s, Texts& out) { return s.list_sections(out); }},
      {"keys of B", [](SettingsStore& s, Texts& out) { return s.list_keys(out, "", "", "B"); }},
      {"keys of sections holding C",
       [](SettingsStore& s, Texts& out) { return s.list_keys(out, "", "", "", "C"); }},
      {"keys with value 1 in B",
       [](SettingsStore& s, Texts& out) { return s.list_keys_with_value("1", out, "B"); }},
  };
  const std::vector<std::function<void(SettingsStore&)>> edits = {
      [](SettingsStore& s) { s.write_value("B", "new", "1", true); },
      [](SettingsStore& s) { s.write_value("D", "d", "1", true); },
      [](SettingsStore& s) { s.delete_key_or_section("A", "", true); },
      [](SettingsStore& s) { s.rename_section("B", "Q", true); },
  };
  const Text p = path("handlers.ini");
  for (const auto& [name, list] : listings) {
    for (size_t e = 0; e < edits.size(); ++e) {
      for (int edit_at = 1; edit_at <= 8; ++edit_at) {
        SCOPED_TRACE(std::string(name) + ", edit " + std::to_string(e) + " at pump " +
                     std::to_string(edit_at));
        Texts got[2];
        int pumps[2];
        for (int indexed = 0; indexed < 2; ++indexed) {
          store_->close();
          put(p, start);
          store_->lookup_index_enabled = indexed == 1;
          ASSERT_TRUE(store_->open(p));
          pumps[indexed] = run_with_handler([&] { list(*store_, got[indexed]); },
                                            [&](int call) {
                                              if (call == edit_at) edits[e](*store_);
                                            });
        }
        EXPECT_EQ(got[1], got[0]);
        EXPECT_EQ(pumps[1], pumps[0]);
      }
    }
  }
  store_->lookup_index_enabled = true;
}

}  // namespace
}  // namespace settings::edits_testing
