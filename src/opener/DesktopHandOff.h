#pragma once
// The hand-off of refused navigations to the desktop, on one worker thread:
// the GUI thread only queues, never waits for a launcher, and a page that
// navigates in a loop cannot start launchers by the hundred.

#include <functional>
#include <memory>
#include <string>

#include "opener/HandOffQueue.h"

namespace lockvale::opener {

class HandOffWorker {
 public:
  // `launch` runs on the worker thread, one address at a time.
  using Launch = std::function<void(const std::string& address)>;

  explicit HandOffWorker(Launch launch);
  // The worker thread is not joined: a launcher that hangs must not hold up
  // the program's exit. It ends by itself after stop().
  ~HandOffWorker();

  // Queues the address for the worker; returns at once with what the queue
  // made of it. The worker thread starts with the first hand-off.
  HandOffAdmission handOff(std::string address, bool userGesture);
  // No hand-off starts after this returns, except one whose launcher was
  // already being started.
  void stop();

 private:
  struct Shared;
  std::shared_ptr<Shared> shared_;
};

// The program's worker, launching through openAndWait; the result of a
// launch is dropped.
void handOffToDesktop(std::string address, bool userGesture);
// At exit: nothing more is handed to the desktop.
void stopHandOffsToDesktop();

}  // namespace lockvale::opener
