#pragma once
// The hand-off of a refused navigation to the desktop, without making the
// GUI thread wait for the launcher.

#include <string>

namespace lockvale::opener {

// Runs openAndWait for the address on a worker thread of its own and drops
// the result: a launcher that hangs holds that thread, never the window.
// One launch per call.
void handOffToDesktop(std::string address);

}  // namespace lockvale::opener
