#pragma once
// Gives the vault page its moment before the machine sleeps. While a page is
// registered for "suspending", the program holds a logind delay inhibitor for
// sleep; when logind announces the sleep (PrepareForSleep true) the pages
// are offered "app:suspending" and the inhibitor is released once they have
// answered or the time limit passed, so the sleep waits for the vault to lock
// but never for long. After the resume (PrepareForSleep false) the pages are
// offered "app:resumed" and a new inhibitor is taken for the next sleep.
//
// Pure: the caller reports what happened and carries out the steps.

#include <vector>

namespace lockvale::session {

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
