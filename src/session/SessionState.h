#pragma once
// What the desktop session's lock and sleep mean for the vault page, apart
// from D-Bus: DesktopSession reports what logind and the screensavers said
// and carries out the steps these decide. Pure.
//
// ScreenLock: whether the desktop session is locked, as told by several
// sources at once: logind's Lock and Unlock signals for the session and the
// screensavers' ActiveChanged. One lock of the screen usually reaches the
// program through more than one of them (GNOME answers logind's Lock by
// locking, then says so as its screensaver), so each change is passed on
// once: only a report that differs from the last one is a change.
//
// SleepGuard: gives the vault page its moment before the machine sleeps.
// While a page is registered for "suspending", the program holds a logind
// delay inhibitor for sleep; when logind announces the sleep (PrepareForSleep
// true) the pages are offered "app:suspending" and the inhibitor is released
// once they have answered or the time limit passed, so the sleep waits for
// the vault to lock but never for long. After the resume (PrepareForSleep
// false) the pages are offered "app:resumed" and a new inhibitor is taken for
// the next sleep.

#include <optional>
#include <vector>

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

enum class SleepStep { TakeInhibitor, ReleaseInhibitor, OfferSuspending, OfferResumed };

class SleepGuard {
 public:
  // Whether some page is registered for "suspending" / for "resumed".
  std::vector<SleepStep> registrationsChanged(bool suspendingRegistered, bool resumedRegistered);
  // logind's PrepareForSleep: true before the sleep, false after the resume.
  std::vector<SleepStep> prepareForSleep(bool sleeping);
  // The pages have run their "app:suspending" listeners, or the limit passed.
  std::vector<SleepStep> suspendingAnswered();

  bool holdsInhibitor() const { return holding_; }

 private:
  void release(std::vector<SleepStep>& steps);
  void takeIfWanted(std::vector<SleepStep>& steps);

  bool suspendingRegistered_ = false;
  bool resumedRegistered_ = false;
  bool sleeping_ = false;
  bool offering_ = false;  // "app:suspending" is out and not yet answered
  bool holding_ = false;   // an inhibitor is held or being taken
};

}  // namespace lockvale::session
