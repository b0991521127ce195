#pragma once
// A second start's side of the hand-over: asks the running instance of the
// data directory to show its window. Blocking; needs no main loop.

#include <chrono>

#include "instance/InstanceAddress.h"

namespace lockvale::instance {

// True when the running instance took the request: the connection was made,
// "show" was written and the instance closed the connection within
// `timeout`. False when nobody listens, or the listener does not answer in
// time (a stopped or hung instance).
bool sendShowRequest(const InstanceAddress& address, std::chrono::seconds timeout);

}  // namespace lockvale::instance
