#pragma once
// Whether this start runs on a web data directory or hands over to the
// instance that runs on it. Decided before any engine context, window or
// tray icon exists.

#include <optional>
#include <string>

#include "instance/InstanceAddress.h"
#include "instance/InstanceLock.h"

namespace lockvale::instance {

struct DataDirectoryClaim {
  enum class Outcome {
    Run,     // go on starting
    Leave,   // end now with status 0
    Refuse,  // end now with status 1; the notice says why
  };
  Outcome outcome = Outcome::Run;
  // Held while the process runs; none when the lock could not be taken at
  // all (the start goes on as it did before there was a lock).
  std::optional<InstanceLock> lock;
  // A line for standard error; empty when there is nothing to say.
  std::string notice;
};

// Takes the instance lock of `directory`. When another process holds it,
// asks that process through `address` to show its window and leaves. When
// nobody answers (an instance still starting, stopped or hung), waits a
// little and tries the lock, then the request, once more; if both fail, it
// leaves with a notice naming the directory.
//
// When a process of another user listens on the address, nothing is sent to
// it and the start is refused with a notice naming the address and that
// user. Running anyway would put a second instance on a directory whose lock
// says one runs (the two would overwrite each other's storage), and the
// squatter learns nothing but that a start happened.
DataDirectoryClaim claimDataDirectory(const std::string& directory, const InstanceAddress& address);

}  // namespace lockvale::instance
