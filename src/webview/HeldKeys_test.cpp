#include "webview/HeldKeys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lockvale::webview {
namespace {

// A sequence of key events, each with the answer expected for a press.
struct KeyEvent {
  enum Kind { Press, Release, FocusLost } kind;
  std::uint32_t keycode = 0;
  bool firstPress = false;  // expected for a press
};

struct KeyCase {
  const char* name;
  std::vector<KeyEvent> events;
};

void PrintTo(const KeyCase& c, std::ostream* out) { *out << c.name; }

KeyEvent press(std::uint32_t keycode, bool first) { return {KeyEvent::Press, keycode, first}; }
KeyEvent release(std::uint32_t keycode) { return {KeyEvent::Release, keycode}; }
KeyEvent focusLost() { return {KeyEvent::FocusLost}; }

class HeldKeysTable : public ::testing::TestWithParam<KeyCase> {};

TEST_P(HeldKeysTable, OnlyFirstPressesCount) {
  HeldKeys keys;
  int index = 0;
  for (const KeyEvent& event : GetParam().events) {
    SCOPED_TRACE("event " + std::to_string(index++));
    switch (event.kind) {
      case KeyEvent::Press: EXPECT_EQ(keys.press(event.keycode), event.firstPress); break;
      case KeyEvent::Release: keys.release(event.keycode); break;
      case KeyEvent::FocusLost: keys.forgetAll(); break;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Sequences, HeldKeysTable,
    ::testing::Values(
        // X autorepeat: presses without releases until the key comes up.
        KeyCase{"a_held_key_counts_once",
                {press(38, true), press(38, false), press(38, false), press(38, false), release(38), press(38, true)}},
        KeyCase{"typed_keys_each_count", {press(38, true), release(38), press(39, true), release(39), press(38, true)}},
        // Shift held while typing: the letter counts, the held Shift once.
        KeyCase{"a_second_key_while_one_is_held",
                {press(50, true), press(38, true), press(50, false), release(38), press(38, true), release(50)}},
        KeyCase{"a_release_of_another_key_leaves_the_held_one", {press(38, true), release(39), press(38, false)}},
        // Focus went elsewhere while the key was down: its release was not seen.
        KeyCase{"lost_focus_forgets_the_held_keys", {press(38, true), focusLost(), press(38, true), press(38, false)}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace lockvale::webview
