#pragma once
// Which keys are down, so that a key's first press can be told from the
// presses that the display server's autorepeat sends while it stays down
// (X reports a held key as one press per repeat and a single release).
// Only a first press is the user's act; a key held down is not a press per
// repeat. Pure: the caller reports presses, releases and lost focus.

#include <cstdint>
#include <set>

namespace lockvale::webview {

class HeldKeys {
 public:
  // A press of the key with this hardware code. True for a first press;
  // false while the key is already down (an autorepeat).
  bool press(std::uint32_t keycode) { return held_.insert(keycode).second; }
  void release(std::uint32_t keycode) { held_.erase(keycode); }
  // The view lost the keyboard: the releases of keys that are down now go
  // elsewhere, so nothing counts as held any more.
  void forgetAll() { held_.clear(); }

 private:
  std::set<std::uint32_t> held_;  // at most the keys of one keyboard
};

}  // namespace lockvale::webview
