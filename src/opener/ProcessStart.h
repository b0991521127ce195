#pragma once
// Starting launcher programs as child processes: looked up on PATH, standard
// streams on the null device, the arguments passed as they are (no shell).
// A failure to start — including a failed exec, which a close-on-exec pipe
// carries back from the child — is an Error with the system's error text.

#include <sys/types.h>

#include <string>
#include <string_view>

#include "base/Result.h"
#include "opener/Launchers.h"

namespace lockvale::opener {

// The file that exec would run for `program`: a name with a slash is taken as
// it is, any other name is searched in the directories of PATH.
Result<std::string> findOnPath(std::string_view program);

// Starts the launcher as a direct child; the caller must wait for it.
Result<pid_t> startChild(const Launcher& launcher);

// Waits until the child ends; the result is its raw wait status.
Result<int> waitForChild(pid_t child);

// Starts the launcher in a new session as a grandchild that the program does
// not wait for; the intermediate child is reaped before this returns.
Result<void> startDetached(const Launcher& launcher);

// "exit status N" or "signal N", for failure texts.
std::string describeWaitStatus(int waitStatus);

// The system's description of an errno value followed by its number, as
// pages are told of a failed start: "No such file or directory (os error 2)".
std::string errorText(int errorNumber);

}  // namespace lockvale::opener
