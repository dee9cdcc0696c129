// Long random sequences of every edit (writes, deletes, renames, whole-text replacement) checked
// against a plain model of the text as a list of lines. After every step the text must equal the
// model's byte for byte, the held file must equal the text, results and reads must agree with the
// model, and the filtered listings must list what the model's lines hold. Edits made by event
// handlers during a queued edit must run after it, in order.
#include <gtest/gtest.h>

#include <deque>
#include <random>

#include "platform/text.h"
#include "test_store_edits_support.h"

namespace settings::edits_testing {
namespace {

using Lines = std::vector<std::string>;

bool starts_with(const std::string& s, const std::string& prefix) {
  return s.compare(0, prefix.size(), prefix) == 0;
}

// The text as lines; texts made of well-formed lines only, where every line that begins with "["
// is a header "[name]" and names and keys hold no "[", "]", "=" or line break.
class Model {
 public:
  explicit Model(const std::string& text = "") {
    size_t at = 0;
    while (!text.empty()) {
      size_t crlf = text.find("\r\n", at);
      lines_.push_back(text.substr(at, crlf == std::string::npos ? std::string::npos : crlf - at));
      if (crlf == std::string::npos) break;
      at = crlf + 2;
    }
  }
  std::string text() const {
    std::string out;
    for (size_t i = 0; i < lines_.size(); ++i) out += (i ? "\r\n" : "") + lines_[i];
    return out;
  }

  int32_t write(const Text& s, const Text& k, const Text& v) {
    int h = header(s);
    if (h == -1) {
      lines_.push_back("[" + s + "]");
      h = static_cast<int>(lines_.size()) - 1;
    }
    int i = key_line(h, k);
    if (i == -1) {
      i = next_bracket_line(h);
      lines_.insert(lines_.begin() + i, "");
    }
    lines_[i] = k + "=" + v;
    return RESULT_OK;
  }
  Text read(const Text& s, const Text& k, const Text& d) const {
    int h = header(s);
    if (h == -1) return d;
    int i = key_line(h, k);
    return i == -1 ? d : lines_[i].substr(k.size() + 1);
  }
  int32_t remove(const Text& s, const Text& k) {
    int h = header(s);
    if (h == -1) return RESULT_NO_SECTION;
    if (!k.empty()) {
      int i = key_line(h, k);
      if (i == -1) return RESULT_NO_KEY;
      lines_.erase(lines_.begin() + i);
      return RESULT_OK;
    }
    int n = next_bracket_line(h);
    if (n < static_cast<int>(lines_.size())) {
      lines_.erase(lines_.begin() + h, lines_.begin() + n);
    } else if (h == 0) {
      lines_.clear();
    } else {
      lines_.resize(h);
      lines_.push_back("");  // the CR LF before the header stays
    }
    return RESULT_OK;
  }
  int32_t rename_section(const Text& s, const Text& n) {
    int h = header(s);
    if (h == -1) return RESULT_NO_SECTION;
    lines_[h] = "[" + n + "]";
    return RESULT_OK;
  }
  int32_t rename_key(const Text& s, const Text& k, const Text& n) {
    int h = header(s);
    if (h == -1) return RESULT_NO_SECTION;
    int i = key_line(h, k);
    if (i == -1) return RESULT_NO_KEY;
    lines_[i] = n + lines_[i].substr(k.size());
    return RESULT_OK;
  }
  void set_all(const std::string& text, bool append) {
    *this = Model(append ? this->text() + text : text);
  }

  Lines sections() const {
    Lines out;
    for (const auto& line : lines_)
      if (is_header(line)) out.push_back(line.substr(1, line.size() - 2));
    return out;
  }
  Lines keys() const {
    Lines out;
    bool in_section = false;
    for (const auto& line : lines_) {
      if (is_header(line)) {
        in_section = true;
      } else if (in_section && line.find('=') != std::string::npos && line[0] != '=') {
        out.push_back(line.substr(0, line.find('=')));
      }
    }
    return out;
  }

 private:
  static bool is_header(const std::string& line) {
    return line.size() >= 2 && line.front() == '[' && line.back() == ']';
  }
  int header(const Text& s) const {
    for (size_t i = 0; i < lines_.size(); ++i)
      if (starts_with(lines_[i], "[" + s + "]")) return static_cast<int>(i);
    return -1;
  }
  // The first line after the header that begins with "[", or the number of lines.
  int next_bracket_line(int h) const {
    for (size_t i = h + 1; i < lines_.size(); ++i)
      if (starts_with(lines_[i], "[")) return static_cast<int>(i);
    return static_cast<int>(lines_.size());
  }
  int key_line(int h, const Text& k) const {
    for (int i = h + 1; i < next_bracket_line(h); ++i)
      if (starts_with(lines_[i], k + "=")) return i;
    return -1;
  }

  Lines lines_;
};

struct Edit {
  enum Kind { WRITE, DELETE, RENAME_SECTION, RENAME_KEY } kind;
  Text a, b, c;

  int32_t run(SettingsStore& store, bool immediate) const {
    switch (kind) {
      case WRITE:
        return store.write_value(a, b, c, immediate);
      case DELETE:
        return store.delete_key_or_section(a, b, immediate);
      case RENAME_SECTION:
        return store.rename_section(a, b, immediate);
      case RENAME_KEY:
        return store.rename_key(a, b, c, immediate);
    }
    return RESULT_FAILED;
  }
  int32_t apply(Model& model) const {
    switch (kind) {
      case WRITE:
        return model.write(a, b, c);
      case DELETE:
        return model.remove(a, b);
      case RENAME_SECTION:
        return model.rename_section(a, b);
      case RENAME_KEY:
        return model.rename_key(a, b, c);
    }
    return RESULT_FAILED;
  }
};

class RandomEditsTest : public EditsTest {
 protected:
  std::mt19937 rng_;
  const Lines sections_ = {"A", "B", "C", "Main", platform::gbk("基本设置"), ""};
  const Lines keys_ = {"x", "y", "k", "kk", platform::gbk("工作时间"), ""};
  const Lines values_ = {"", "1", "22", "a=b", "[x]", "]", "[", "=1", "[A]", platform::gbk("真")};

  size_t pick(size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(rng_); }
  const Text& one_of(const Lines& items) { return items[pick(items.size())]; }

  Edit random_edit() {
    switch (pick(7)) {
      case 0:
      case 1:
        return {Edit::WRITE, one_of(sections_), one_of(keys_), one_of(values_)};
      case 2:
        return {Edit::DELETE, one_of(sections_), Text(), Text()};
      case 3:
        return {Edit::DELETE, one_of(sections_), one_of(keys_), Text()};
      case 4:
        return {Edit::RENAME_SECTION, one_of(sections_), one_of(sections_), Text()};
      default:
        return {Edit::RENAME_KEY, one_of(sections_), one_of(keys_), one_of(keys_)};
    }
  }

  // A well-formed text: a few sections with key lines, now and then blank and comment lines.
  std::string random_text() {
    std::string text;
    Lines lines;
    if (pick(4) == 0) lines.push_back(pick(2) ? ";top" : "");
    for (size_t s = pick(4); s > 0; --s) {
      lines.push_back("[" + one_of(sections_) + "]");
      for (size_t k = pick(4); k > 0; --k) {
        size_t kind = pick(8);
        lines.push_back(kind == 0 ? "" : kind == 1 ? ";c" : one_of(keys_) + "=" + one_of(values_));
      }
    }
    for (size_t i = 0; i < lines.size(); ++i) text += (i ? "\r\n" : "") + lines[i];
    return text;
  }

  void check(const Model& model, const Text& p) {
    ASSERT_EQ(shown(text()), shown(model.text()));
    ASSERT_EQ(shown(disk(p)), shown(text()));
    for (int i = 0; i < 3; ++i) {
      const Text& s = one_of(sections_);
      const Text& k = one_of(keys_);
      ASSERT_EQ(store_->read_value(s, k, "?"), model.read(s, k, "?")) << s << "/" << k;
    }
  }

  void run(uint32_t seed, int steps) {
    rng_.seed(seed);
    Text p = open_with(random_text());
    Model model(text());
    std::deque<Edit> handler_edits;  // what handlers did during the running edit, in order
    std::vector<int32_t> handler_results;
    int handler_budget = 0;
    platform::set_pump_hook([&] {
      // Handlers edit only while a queued edit runs: their edits must wait for it.
      if (store_->busy == 0 || handler_budget == 0 || pick(4) != 0) return;
      --handler_budget;
      Edit e = random_edit();
      handler_edits.push_back(e);
      handler_results.push_back(e.run(*store_, false));
    });
    for (int step = 0; step < steps; ++step) {
      SCOPED_TRACE("seed " + std::to_string(seed) + " step " + std::to_string(step));
      size_t what = pick(20);
      if (what == 0) {
        std::string t = random_text();
        bool append = pick(2) == 0;
        // Appended texts start on a line of their own, so that the lines stay well-formed.
        if (append && !text().empty() && !t.empty()) t = "\r\n" + t;
        store_->set_all_text(t, append);
        model.set_all(t, append);
      } else if (what == 1) {
        Lines out;
        store_->list_sections(out);
        ASSERT_EQ(out, model.sections());
        store_->list_keys(out);
        ASSERT_EQ(out, model.keys());
      } else {
        Edit e = random_edit();
        bool immediate = pick(3) == 0;
        handler_edits.clear();
        handler_results.clear();
        handler_budget = immediate ? 0 : 2;
        int32_t result = e.run(*store_, immediate);
        ASSERT_EQ(result, e.apply(model));
        for (const Edit& later : handler_edits) later.apply(model);
        ASSERT_EQ(handler_results, std::vector<int32_t>(handler_edits.size(), RESULT_QUEUED));
        ASSERT_TRUE(store_->pending_operations.empty());
      }
      check(model, p);
    }
    platform::set_pump_hook(nullptr);
  }
};

TEST_F(RandomEditsTest, TextFileAndReadsFollowTheModelSeed1) { run(1, 1500); }
TEST_F(RandomEditsTest, TextFileAndReadsFollowTheModelSeed2) { run(77, 1500); }
TEST_F(RandomEditsTest, TextFileAndReadsFollowTheModelSeed3) { run(20261214, 1500); }

// Texts of any lines: line breaks of every kind, headers that are no real headers, brackets and
// odd bytes. No model here; the held file must still equal the text after every edit, results
// must be valid, and the filtered listings must read the held file as they read the buffer.
TEST_F(RandomEditsTest, AnyTextKeepsTheHeldFileEqualAndListingsAgree) {
  rng_.seed(5);
  const Lines names = {"A", "B", "", "[x]", "A B", "\x1A", std::string(1, '\0')};
  const Lines line_kinds = {"[A]",     "[B] ",  "x[A]", "k=1", "",      ";c",
                            "[open",   "=v",    "]",    "[]",  "k=[B]", std::string("z=\0", 3),
                            "\x1A[A]", "k=\x1A"};
  const Lines breaks = {"\r\n", "\r\n", "\r\n", "\n", "\r"};
  Text p = path("any.ini");
  for (int round = 0; round < 60; ++round) {
    std::string start;
    for (size_t i = pick(14); i > 0; --i) start += one_of(line_kinds) + one_of(breaks);
    if (pick(2)) start += one_of(line_kinds);
    store_->close();
    put(p, start);
    ASSERT_TRUE(store_->open(p));
    StorePtr mirror(create_settings_object());  // no file: lists from an in-memory copy
    for (int step = 0; step < 40; ++step) {
      SCOPED_TRACE("round " + std::to_string(round) + " step " + std::to_string(step));
      const Text& s = one_of(names);
      const Text& k = one_of(names);
      int32_t r = RESULT_OK;
      switch (pick(6)) {
        case 0:
          r = store_->write_value(s, k, one_of(line_kinds));
          ASSERT_EQ(r, RESULT_OK);
          break;
        case 1:
          r = store_->delete_key_or_section(s, pick(2) ? k : Text());
          break;
        case 2:
          r = store_->rename_section(s, one_of(names));
          ASSERT_NE(r, RESULT_NO_KEY);
          break;
        case 3:
          r = store_->rename_key(s, k, one_of(names));
          break;
        case 4:
          store_->set_all_text(one_of(line_kinds) + one_of(breaks), pick(4) != 0);
          break;
        default:
          store_->read_value(s, k);
          break;
      }
      ASSERT_TRUE(r == RESULT_OK || r == RESULT_NO_SECTION || r == RESULT_NO_KEY) << r;
      ASSERT_EQ(shown(disk(p)), shown(text()));
      mirror->set_all_text(text());
      Lines held, in_memory;
      store_->list_sections(held);
      mirror->list_sections(in_memory);
      ASSERT_EQ(held, in_memory);
      store_->list_keys(held);
      mirror->list_keys(in_memory);
      ASSERT_EQ(held, in_memory);
    }
  }
}

}  // namespace
}  // namespace settings::edits_testing
