#pragma once
// The hand-off of refused navigations to the desktop. The GUI thread only
// offers an address and gets the admission back at once; one hand-off
// thread starts the launchers as HandOffScheduler decides, and each started
// launcher is waited for by a thread of its own, so that no launcher holds
// back another, none is left a zombie, and a late failure is still logged.

#include <sys/types.h>

#include <functional>
#include <memory>
#include <string>

#include "base/Result.h"
#include "opener/HandOffScheduler.h"

namespace lockvale::opener {

// How launchers are started and waited for; the program's start real
// processes (startChild, waitForChild).
struct LauncherProcesses {
  std::function<Result<pid_t>(const Launcher&)> start;
  // Blocks until the process ends; its raw wait status.
  std::function<Result<int>(pid_t)> wait;
};

LauncherProcesses realLauncherProcesses();

class HandOffWorker {
 public:
  HandOffWorker(HandOffScheduler::LauncherListFor launchers, LauncherProcesses processes);
  // Stops. The threads are not joined: a launcher that hangs must not hold
  // up the program's exit. They end by themselves.
  ~HandOffWorker();

  HandOffWorker(const HandOffWorker&) = delete;
  HandOffWorker& operator=(const HandOffWorker&) = delete;

  // Returns at once with what the scheduler made of the address. The
  // hand-off thread starts with the first hand-off.
  HandOffAdmission handOff(std::string address, bool userGesture);
  // No launcher starts after this returns, except one whose start had
  // already begun; running launchers are still waited for.
  void stop();

  // What the worker's threads share (defined with them).
  struct Shared;

 private:
  std::shared_ptr<Shared> shared_;
};

// The program's worker, through the desktop's launcher list.
HandOffAdmission handOffToDesktop(std::string address, bool userGesture);
// At exit: nothing more is handed to the desktop.
void stopHandOffsToDesktop();

}  // namespace lockvale::opener
