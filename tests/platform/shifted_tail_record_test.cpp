// A record of a change that moves the file's tail must rebuild the whole new tail from the file
// as a kill can leave it: new bytes up to any page boundary of the write (or none, or all of them,
// with or without the final cut of a shorter file), old bytes behind.
#include "platform/shifted_tail_record.h"

#include <gtest/gtest.h>

#include <string>

namespace platform {
namespace {

constexpr int64_t PAGE = 4096;

// Settings-like lines, each different from the one before.
std::string settings_lines(size_t length) {
  std::string text;
  for (int i = 0; text.size() < length; ++i)
    text += "\r\nkey_" + std::to_string(i) + "=v" + std::to_string(i * 7);
  text.resize(length);
  return text;
}

struct Change {
  const char* name;
  std::string old_text;
  int64_t offset, removed;
  std::string inserted;
};

std::vector<Change> changes() {
  const std::string lines = settings_lines(5 * PAGE + 123);
  const std::string same(3 * PAGE + 50, 'a');
  // Repeats every 7 bytes: a tail moved by 7 reads the same over whole pages.
  std::string period;
  while (period.size() < 4 * PAGE) period += "k=v12\r\n";
  return {
      {"a longer value near the start", lines, 20, 3, "longer value"},
      {"a shorter value near the start", lines, 20, 12, "x"},
      {"a key line added", lines, 100, 0, "\r\nnew_key=new_value"},
      {"a key line deleted", lines, 30, 14, ""},
      {"a change right at a page boundary", lines, PAGE, 2, "abc"},
      {"a change just before one", lines, PAGE - 3, 1, "xy"},
      {"new bytes across a page boundary", lines, PAGE - 100, 5, std::string(300, 'n')},
      {"a change in the last two pages", lines, 4 * PAGE - 100, 4, "0123456789"},
      {"bytes of the same kind added", same, 10, 0, "aaaa"},
      {"a tail moved by its own period", period, 14, 0, "k=v12\r\n"},
  };
}

// The text after the change, or the old one with the new bytes written up to `cut` (and, past the
// old end, the file only that long); `truncated`: a shorter file already cut to its length.
std::string file_after_cut(const std::string& old_text, const std::string& new_text, int64_t offset,
                           int64_t cut) {
  std::string file = old_text;
  if (static_cast<int64_t>(file.size()) < cut) file.resize(static_cast<size_t>(cut));
  file.replace(static_cast<size_t>(offset), static_cast<size_t>(cut - offset),
               new_text.substr(static_cast<size_t>(offset), static_cast<size_t>(cut - offset)));
  return file;
}

// The bytes written stand at some place in their pages of memory (the phase), where a copy can
// also end: the cuts are tried at every page boundary of the file and of memory.
TEST(ShiftedTailRecord, RebuildsTheTailFromEveryCutAKillCanLeave) {
  for (const auto& [c, phase] : [] {
         std::vector<std::pair<Change, int64_t>> runs;
         for (const Change& c : changes()) {
           for (int64_t phase : {int64_t{0}, int64_t{1000}}) runs.push_back({c, phase});
         }
         return runs;
       }()) {
    SCOPED_TRACE(std::string(c.name) + ", phase " + std::to_string(phase));
    std::string new_text = c.old_text;
    new_text.replace(static_cast<size_t>(c.offset), static_cast<size_t>(c.removed), c.inserted);
    const std::string tail = new_text.substr(static_cast<size_t>(c.offset));
    ShiftedTail change{77,
                       c.offset,
                       c.removed,
                       static_cast<int64_t>(c.inserted.size()),
                       static_cast<int64_t>(c.old_text.size()),
                       PAGE,
                       phase};
    std::string record;
    ASSERT_TRUE(make_shifted_tail_record(change, tail, record));
    EXPECT_LT(record.size(), tail.size() / 2);

    ShiftedTail parsed;
    std::string_view whole;
    const std::string followed = record + "more records";
    ASSERT_TRUE(parse_shifted_tail_record(followed, parsed, whole));
    EXPECT_EQ(whole.size(), record.size());
    EXPECT_EQ(parsed.inode, 77u);
    EXPECT_EQ(parsed.new_length(), static_cast<int64_t>(new_text.size()));

    std::vector<int64_t> cuts{c.offset, parsed.new_length()};
    for (int64_t b = (c.offset / PAGE + 1) * PAGE; b < parsed.new_length(); b += PAGE)
      cuts.push_back(b);
    for (int64_t b = c.offset + (PAGE - phase) % PAGE; b < parsed.new_length(); b += PAGE) {
      if (b > c.offset) cuts.push_back(b);
    }
    for (int64_t cut : cuts) {
      std::string file = file_after_cut(c.old_text, new_text, c.offset, cut);
      for (bool truncated : {false, true}) {
        if (truncated && (cut != parsed.new_length() || file.size() == new_text.size())) continue;
        if (truncated) file.resize(new_text.size());
        std::string rebuilt;
        size_t at = 0;
        ASSERT_TRUE(rebuild_shifted_tail(parsed, whole, file, rebuilt, at)) << "cut at " << cut;
        ASSERT_EQ(rebuilt.substr(at), tail)
            << "cut at " << cut << (truncated ? ", file cut to length" : "");
        EXPECT_EQ(reinterpret_cast<uintptr_t>(rebuilt.data() + at) % PAGE,
                  static_cast<uintptr_t>(phase));
      }
    }
  }
}

TEST(ShiftedTailRecord, NotMadeWhereItCannotStandForTheTail) {
  const std::string same(3 * PAGE, 'a');
  struct Case {
    const char* name;
    ShiftedTail change;
    std::string tail;
  } cases[] = {
      // Old bytes that read like the new ones except inside the removed ones, which the record
      // does not know: no witness can show whether the first stretch was written.
      {"removed bytes in a run of the same byte",
       {1, 10, 4, 2, 3 * PAGE, PAGE},
       same.substr(0, 3 * PAGE - 12)},
      // The stretch in front of the first page boundary holds removed bytes only.
      {"removed bytes up to a page boundary",
       {1, PAGE - 1, 1, 2, 3 * PAGE, PAGE},
       settings_lines(2 * PAGE + 2)},
      // Many new bytes: the old bytes saved at every page boundary would outgrow the tail.
      {"new bytes over two pages",
       {1, 10, 5, 2 * PAGE + 9, 5 * PAGE, PAGE},
       std::string(7 * PAGE + 14, 'n')},
      // The new bytes are as long as the tail: the tail itself is the smaller record.
      {"a short tail", {1, 3 * PAGE - 20, 2, 10, 3 * PAGE, PAGE}, std::string(28, 'x')},
      {"a tail of the wrong length", {1, 10, 2, 3, 3 * PAGE, PAGE}, std::string(50, 'x')},
  };
  for (const Case& c : cases) {
    std::string record;
    EXPECT_FALSE(make_shifted_tail_record(c.change, c.tail, record)) << c.name;
  }
}

TEST(ShiftedTailRecord, ADamagedOrCutRecordIsNotTaken) {
  const std::string old_text = settings_lines(3 * PAGE);
  std::string new_text = old_text;
  new_text.replace(5, 2, "longer");
  ShiftedTail change{1, 5, 2, 6, static_cast<int64_t>(old_text.size()), PAGE};
  std::string record;
  ASSERT_TRUE(make_shifted_tail_record(change, new_text.substr(5), record));
  ShiftedTail parsed;
  std::string_view whole;
  for (size_t at : {size_t{0}, size_t{20}, SHIFTED_TAIL_HEADER_SIZE + 2, record.size() - 1}) {
    std::string damaged = record;
    damaged[at] ^= 1;
    EXPECT_FALSE(parse_shifted_tail_record(damaged, parsed, whole)) << "byte " << at;
  }
  EXPECT_FALSE(parse_shifted_tail_record(record.substr(0, record.size() - 1), parsed, whole));
}

}  // namespace
}  // namespace platform
