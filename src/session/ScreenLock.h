#pragma once
// Whether the desktop session is locked, as told by several sources at once:
// logind's Lock and Unlock signals for the session and the screensavers'
// ActiveChanged. One lock of the screen usually reaches the program through
// more than one of them (GNOME answers logind's Lock by locking, then says
// so as its screensaver), so each change is passed on once: only a report
// that differs from the last one is a change. Pure.

#include <optional>

namespace lockvale::session {

enum class LockChange { Locked, Unlocked };

class ScreenLock {
 public:
  // A source reports the session locked (true) or unlocked (false). Returns
  // the change to announce, or nothing when the session already was so.
  std::optional<LockChange> report(bool locked);

 private:
  // The program starts in an unlocked session: it is started by the user.
  bool locked_ = false;
};

}  // namespace lockvale::session
