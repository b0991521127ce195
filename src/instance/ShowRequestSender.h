#pragma once
// A second start's side of the hand-over: asks the running instance of the
// data directory to show its window. Blocking; needs no main loop.

#include <sys/types.h>

#include <chrono>

#include "instance/InstanceAddress.h"

namespace lockvale::instance {

struct ShowRequestResult {
  enum class Outcome {
    Shown,            // the instance took the request
    NoAnswer,         // nobody listens, or the listener did not answer in time
    ForeignListener,  // the listener is not a process of this user: nothing was sent
  };
  Outcome outcome = Outcome::NoAnswer;
  // The listener's user id (ForeignListener), or -1 when it could not be told.
  long long listenerUser = -1;
};

// Connects, and before a byte is sent, asks the kernel who listens (the
// peer credentials of the connection): only a process of this very user is
// sent "show". The instance sends nothing back; it closes the connection
// within `timeout` when it took the request.
ShowRequestResult sendShowRequest(const InstanceAddress& address, std::chrono::seconds timeout);

}  // namespace lockvale::instance
