// Shared by the tests of the store's edits and listings: a temporary folder, a store on a settings
// file in it, the UI hooks reset around each test, and texts written as their lines.
#pragma once

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "platform/text.h"
#include "platform/ui_hooks.h"
#include "settings/settings_store.h"
#include "store_fixture.h"

namespace settings::edits_testing {

using settings::testing::CRLF;
using settings::testing::StorePtr;

// The lines joined by CR LF, none after the last.
inline Text lines(std::initializer_list<Text> parts) {
  Text out;
  bool first = true;
  for (const Text& part : parts) {
    if (!first) out += CRLF;
    out += part;
    first = false;
  }
  return out;
}

// Makes readable failure output of texts holding CR LF and other control bytes.
inline std::string shown(const Text& text) {
  std::string out;
  for (unsigned char c : text) {
    if (c == '\r') {
      out += "\\r";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c < 0x20) {
      out += "\\x" + std::string(1, "0123456789ABCDEF"[c >> 4]) + "0123456789ABCDEF"[c & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

class EditsTest : public settings::testing::StoreTest {
 protected:
  // The settings text the store holds now.
  Text text() const { return store_->text_buffer.data; }
};

// For the tests that compare the store's indexes with plain searches on random texts.
class RandomTextsTest : public EditsTest {
 protected:
  std::mt19937 rng_;
  size_t pick(size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(rng_); }
  const Text& one_of(const std::vector<Text>& list) { return list[pick(list.size())]; }
  // Fewer than `most_lines` lines of the given kinds, each ended by one of the given breaks.
  Text random_text(const std::vector<Text>& kinds, const std::vector<Text>& breaks,
                   size_t most_lines) {
    Text t;
    for (size_t i = pick(most_lines); i > 0; --i) t += one_of(kinds) + one_of(breaks);
    return t;
  }
};

// Runs `handler` inside the pump calls of the store operation `during`, on the given pump calls
// (counted from 1), and nowhere else; gives the number of pump calls made during it.
inline int run_with_handler(const std::function<void()>& during,
                            const std::function<void(int call)>& handler) {
  int calls = 0;
  bool inside = false;
  platform::set_pump_hook([&] {
    if (inside) return;  // a store call made by the handler pumps too: not counted
    ++calls;
    inside = true;
    handler(calls);
    inside = false;
  });
  during();
  platform::set_pump_hook(nullptr);
  return calls;
}

}  // namespace settings::edits_testing
