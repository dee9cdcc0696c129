// Long random sequences of writes on random starting texts: after every step the held file must
// equal the text, and the value just written must read back as written.
#include <random>

#include "platform/file_faults.h"
#include "store_fixture.h"

namespace settings::testing {
namespace {

class RandomWrites : public StoreTest {
 protected:
  std::mt19937 rng_;

  size_t pick(size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(rng_); }
  template <typename T>
  const T& one_of(const std::vector<T>& items) {
    return items[pick(items.size())];
  }

  const std::vector<Text> sections_ = {"A", "B", "a", platform::gbk("基本设置"), "", "A B", "[x]"};
  const std::vector<Text> keys_ = {"x", "y", "k", platform::gbk("工作时间"), "", "a b", "K", "x="};

  // A starting text of random lines: headers (real or not), key lines, blanks, comments, junk, and
  // line breaks of every kind.
  std::string random_text() {
    std::vector<std::string> lines = {"[" + one_of(sections_) + "]",
                                      "[" + one_of(sections_) + "] ",
                                      "x[" + one_of(sections_) + "]",
                                      one_of(keys_) + "=" + random_value(false),
                                      "",
                                      ";comment",
                                      "[open",
                                      "junk=",
                                      one_of(keys_) + "="};
    const std::vector<std::string> breaks = {"\r\n", "\r\n", "\r\n", "\n", "\r"};
    std::string text;
    size_t count = pick(12);
    for (size_t i = 0; i < count; ++i) {
      if (i > 0) text += one_of(breaks);
      text += one_of(lines);
    }
    if (pick(3) == 0) text += "\r\n";
    return text;
  }

  std::string random_value(bool allow_breaks) {
    std::vector<std::string> parts = {"1", "abc", " ", "=", "[", "]", platform::gbk("真"), "0.5"};
    if (allow_breaks) {
      parts.insert(parts.end(), {"\r\n", "\r", "\n", "\r\n[B]\r\n", "\r\nq=1"});
    }
    std::string value;
    size_t count = pick(5);
    for (size_t i = 0; i < count; ++i) value += one_of(parts);
    return value;
  }

  // With `faults`, about one write in four meets a full disk or a write cut short in the file
  // layer: it must report failure, and the next write that goes through must bring the file level
  // with the text again.
  void run(uint32_t seed, int steps, bool faults = false) {
    rng_.seed(seed);
    Text p = path("random.ini");
    int32_t step = 0;
    while (step < steps) {
      StorePtr store(create_settings_object());
      std::string start = random_text();
      put(p, start);
      ASSERT_TRUE(store->open(p));
      for (int i = 0; i < 150 && step < steps; ++i, ++step) {
        SCOPED_TRACE("seed " + std::to_string(seed) + " step " + std::to_string(step));
        Text section = pick(8) == 0 ? "new" + std::to_string(step) : one_of(sections_);
        Text key = pick(6) == 0 ? "k" + std::to_string(step) : one_of(keys_);
        Text value = random_value(true);
        if (faults && pick(4) == 0) {
          const platform::FileFault kinds[] = {platform::FileFault::WRITE_NO_SPACE,
                                               platform::FileFault::WRITE_SHORT};
          platform::set_file_fault(kinds[pick(2)], static_cast<int32_t>(pick(2)));
          store->select_section(section);
          ASSERT_FALSE(store->write_text(key, value));
          platform::set_file_fault(platform::FileFault::NONE);
          ASSERT_EQ(store->read_text(key, "default"), value);
          continue;
        }
        if (pick(2) == 0) {
          // The settings text itself: a value holding CR LF reads back up to its first CR LF.
          ASSERT_EQ(store->write_value(section, key, value), RESULT_OK);
          ASSERT_EQ(disk(p), text_of(*store));
          Text expected = value.substr(0, value.find("\r\n"));
          ASSERT_EQ(store->read_value(section, key, "default"), expected);
        } else {
          // Typed texts keep their line breaks whole.
          store->select_section(section);
          ASSERT_TRUE(store->write_text(key, value));
          ASSERT_EQ(disk(p), text_of(*store));
          ASSERT_EQ(store->read_text(key, "default"), value);
        }
      }
      store->destroy();
      ASSERT_EQ(disk(p), platform::read_whole_file(p));
    }
  }
};

TEST_F(RandomWrites, HeldFileAlwaysEqualsTheTextSeed1) { run(1, 2000); }
TEST_F(RandomWrites, HeldFileAlwaysEqualsTheTextSeed2) { run(2, 2000); }
TEST_F(RandomWrites, HeldFileAlwaysEqualsTheTextSeed3) { run(20261214, 2000); }
TEST_F(RandomWrites, FailedWritesAreMendedByTheNextOne) { run(4, 2000, true); }

}  // namespace
}  // namespace settings::testing
