#pragma once
// One running instance per web data directory. Two instances on one
// directory each keep the pages' local storage in memory and write it back
// at exit over each other's, so a second start on a directory in use shows
// the running instance's window and ends instead.

#include <memory>
#include <optional>
#include <string>

#include "instance/InstanceAddress.h"
#include "instance/InstanceLock.h"
#include "instance/ShowRequest.h"
#include "shell/Shell.h"

namespace lockvale {

struct SingleInstanceClaim;

class SingleInstance {
 public:
  // Call before the shell is built. A process without a data
  // directory (no home) runs unguarded, as do those whose lock cannot be
  // taken; the notice says so.
  static SingleInstanceClaim claim(const std::string& applicationIdentifier);

  // Answers later starts from now on: each one shows the window `main`.
  // Main thread, before the loop runs.
  void answerLaterStarts(shell::Shell& shell);

 private:
  std::optional<instance::InstanceLock> lock_;
  std::optional<instance::InstanceAddress> address_;
  std::unique_ptr<instance::ShowRequestListener> listener_;
};

struct SingleInstanceClaim {
  // None when this start is to end, with `exitStatus`: 0 when the running
  // instance took the request, 1 when the start was refused. Its notice, if
  // any, is on standard error by then.
  std::optional<SingleInstance> instance;
  int exitStatus = 0;
};

}  // namespace lockvale
