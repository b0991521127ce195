#pragma once
// A user gesture admits one hand-off, as a browser's pop-up blocker lets one
// click open one window. The engine flags every navigation that starts while
// a page handles an input event as a user gesture, so one click could flag
// any number of them (forty frames added by one click handler). What no page
// can touch is whether real input reached the view: a flagged hand-off counts
// as the user's only when a press arrived since the last one that counted.
// Once that one has been admitted, further flagged hand-offs before the next
// press are the same gesture used again and are dropped. A flagged hand-off
// with no press seen at all since the last one that counted (input that did
// not come through the view, such as an automation session's) is treated as
// a page's own hand-off.
// Pure: the caller reports the presses and the engine's flag.

namespace lockvale::opener {

enum class GestureClaim {
  None,    // a page's own hand-off: the no-gesture limits apply
  User,    // the user's: admitted as a gesture
  UsedUp,  // the gesture of the last press admitted a hand-off already
};

class UserGestureBudget {
 public:
  // A mouse button, key or touch press reached the view.
  void inputArrived() {
    inputPending_ = true;
    spent_ = false;
  }

  // Called for each hand-off with the engine's user-gesture flag.
  GestureClaim claim(bool engineFlaggedGesture) {
    if (!engineFlaggedGesture) return GestureClaim::None;
    if (inputPending_) {
      inputPending_ = false;
      spent_ = true;
      return GestureClaim::User;
    }
    return spent_ ? GestureClaim::UsedUp : GestureClaim::None;
  }

 private:
  bool inputPending_ = false;
  bool spent_ = false;
};

}  // namespace lockvale::opener
