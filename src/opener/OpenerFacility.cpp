/*
 * Runs desktop launchers for an address. The two list operations walk buildLauncherList, whose
 * order depends on the underWsl_ probe, and stop at the first launcher that starts. A launcher
 * that fails to start moves the walk on and keeps its error. openWith starts only the given
 * program.
 */
#include "opener/OpenerFacility.h"

#include <sys/wait.h>

#include <cerrno>
#include <string>
#include <utility>

#include "opener/Launchers.h"
#include "opener/ProcessStart.h"

namespace lockvale::opener {
namespace {

// With an empty list there is no start error to report; the list always has
// entries, so this only guards against that changing.
Error noLauncherTried() { return Error{errorText(ENOENT)}; }

// Only a normal exit with status 0 counts as success; a nonzero status or death by a signal gives
// an error naming the full command line.
Result<void> judgeExit(const Launcher& launcher, int waitStatus) {
  if (WIFEXITED(waitStatus) && WEXITSTATUS(waitStatus) == 0) return success();
  return Error{"Launcher " + commandLine(launcher) + " failed with " + describeWaitStatus(waitStatus)};
}

}  // namespace

OpenerFacility::OpenerFacility() : OpenerFacility(runningUnderWsl) {}

OpenerFacility::OpenerFacility(std::function<bool()> underWsl) : underWsl_(std::move(underWsl)) {}

Result<void> OpenerFacility::openAndWait(std::string_view address) const {
  Error lastStartError = noLauncherTried();
  for (const Launcher& launcher : buildLauncherList(address, underWsl_())) {
    Result<pid_t> child = startChild(launcher);
    if (!child) {
      lastStartError = child.error();
      continue;
    }
    // Once a launcher has started, its outcome ends the call: a failed wait or a bad exit is
    // returned, and no later launcher is tried.
    Result<int> status = waitForChild(*child);
    if (!status) return status.error();
    return judgeExit(launcher, *status);
  }
  return lastStartError;
}

Result<void> OpenerFacility::openDetached(std::string_view address) const {
  Error lastStartError = noLauncherTried();
  for (const Launcher& launcher : buildLauncherList(address, underWsl_())) {
    Result<void> started = startDetached(launcher);
    if (started) return success();
    lastStartError = started.error();
  }
  return lastStartError;
}

Result<void> OpenerFacility::openWith(std::string_view address, std::string_view program) const {
  return startDetached(Launcher{std::string(program), {std::string(address)}});
}

}  // namespace lockvale::opener
