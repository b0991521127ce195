#include "opener/DesktopHandOff.h"

#include <sys/wait.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <map>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

#include "base/Log.h"
#include "opener/Launchers.h"
#include "opener/ProcessStart.h"

namespace lockvale::opener {
namespace {

using Clock = std::chrono::steady_clock;

std::string seconds(std::chrono::milliseconds duration) {
  char text[32];
  std::snprintf(text, sizeof text, "%g s", static_cast<double>(duration.count()) / 1000.0);
  return text;
}

std::string quoted(const Launcher& launcher) { return "`" + commandLine(launcher) + "`"; }

}  // namespace

LauncherProcesses realLauncherProcesses() { return {startChild, waitForChild}; }

struct HandOffWorker::Shared {
  Shared(HandOffScheduler::LauncherListFor launchers, LauncherProcesses launcherProcesses)
      : scheduler(std::move(launchers)), processes(std::move(launcherProcesses)) {}

  HandOffScheduler scheduler;  // guarded by mutex, as everything below
  const LauncherProcesses processes;
  std::mutex mutex;
  std::condition_variable wake;
  std::map<LaunchId, std::string> running;  // the command line of each started launcher
  bool threadRunning = false;
  bool stopped = false;
};

// Everything below runs with the mutex held unless it says otherwise.
namespace {

void reportEnd(HandOffWorker::Shared& shared, LaunchId launch, const Result<int>& status) {
  const std::string command = shared.running[launch];
  shared.running.erase(launch);
  if (!status) {
    // The launch is forgotten either way; only what the system said is known.
    (void)shared.scheduler.ended(launch, false, Clock::now());
    logWarning("the launcher " + command + " could not be waited for: " + status.error().text);
    return;
  }
  const bool succeeded = WIFEXITED(*status) && WEXITSTATUS(*status) == 0;
  switch (shared.scheduler.ended(launch, succeeded, Clock::now())) {
    case LaunchVerdict::Failed:
      logWarning("the launcher " + command + " failed with " + describeWaitStatus(*status));
      break;
    case LaunchVerdict::FailedLater:
      logWarning("the launcher " + command + " failed with " + describeWaitStatus(*status) +
                 ", after it had counted as started");
      break;
    default: break;
  }
}

// Waits for the launcher outside the lock, then reports its end.
void waitFor(const std::shared_ptr<HandOffWorker::Shared>& shared, LaunchId launch, pid_t child) {
  Result<int> status = shared->processes.wait(child);
  std::lock_guard lock(shared->mutex);
  reportEnd(*shared, launch, status);
  shared->wake.notify_all();
}

// A thread of its own waits for each started launcher. Without one, the
// hand-off thread waits itself: later hand-offs are held up, but no zombie
// is left behind.
void watch(const std::shared_ptr<HandOffWorker::Shared>& shared, std::unique_lock<std::mutex>& lock, LaunchId launch,
           pid_t child) {
  try {
    std::thread([shared, launch, child] { waitFor(shared, launch, child); }).detach();
  } catch (const std::system_error&) {
    lock.unlock();
    waitFor(shared, launch, child);
    lock.lock();
  }
}

void countStartedAfterGrace(HandOffWorker::Shared& shared) {
  for (LaunchId launch : shared.scheduler.passGraceDeadlines(Clock::now())) {
    logDebug("the launcher " + shared.running[launch] + " still runs after " + seconds(HandOffScheduler::kGracePeriod) +
             "; it counts as started and is waited for in the background");
  }
}

// Starts the launcher outside the lock (looking it up and creating the
// process may take a moment), then tells the scheduler.
void start(const std::shared_ptr<HandOffWorker::Shared>& shared, std::unique_lock<std::mutex>& lock,
           const LauncherStart& next) {
  lock.unlock();
  Result<pid_t> child = shared->processes.start(next.launcher);
  lock.lock();
  if (child) {
    shared->running[next.launch] = quoted(next.launcher);
    shared->scheduler.started(next.launch, Clock::now());
    watch(shared, lock, next.launch, *child);
    return;
  }
  if (shared->scheduler.startFailed(next.launch) == LaunchVerdict::NoneStarted) {
    logWarning("no launcher could be started for " + next.address + ": " + child.error().text);
  } else {
    logDebug("the launcher " + quoted(next.launcher) + " could not be started (" + child.error().text +
             "); trying the next one");
  }
}

void runHandOffs(const std::shared_ptr<HandOffWorker::Shared>& shared) {
  std::unique_lock lock(shared->mutex);
  while (!shared->stopped) {
    countStartedAfterGrace(*shared);
    if (std::optional<LauncherStart> next = shared->scheduler.nextStart(Clock::now())) {
      start(shared, lock, *next);
      continue;
    }
    if (std::optional<Clock::time_point> deadline = shared->scheduler.nextDeadline()) {
      shared->wake.wait_until(lock, *deadline);
    } else {
      shared->wake.wait(lock);
    }
  }
}

}  // namespace

HandOffWorker::HandOffWorker(HandOffScheduler::LauncherListFor launchers, LauncherProcesses processes)
    : shared_(std::make_shared<Shared>(std::move(launchers), std::move(processes))) {}

HandOffWorker::~HandOffWorker() { stop(); }

HandOffAdmission HandOffWorker::handOff(std::string address, bool userGesture) {
  std::lock_guard lock(shared_->mutex);
  const HandOffAdmission admission = shared_->scheduler.offer({std::move(address), userGesture}, Clock::now());
  if (admission != HandOffAdmission::Queued) return admission;
  if (!shared_->threadRunning) {
    try {
      // The thread holds the shared state itself, so it may outlive this
      // object; it ends when stopped.
      std::thread([shared = shared_] { runHandOffs(shared); }).detach();
      shared_->threadRunning = true;
    } catch (const std::system_error&) {
      // No thread could be made: the address waits, and the next hand-off
      // tries again.
      return admission;
    }
  }
  shared_->wake.notify_all();
  return admission;
}

void HandOffWorker::stop() {
  std::lock_guard lock(shared_->mutex);
  shared_->stopped = true;
  shared_->scheduler.stop();
  shared_->wake.notify_all();
}

namespace {

HandOffWorker& desktopWorker() {
  // Never destroyed: the process ends without running static destructors
  // anyway, and the worker must stay usable until then.
  static auto* worker =
      new HandOffWorker([](const std::string& address) { return buildLauncherList(address, runningUnderWsl()); },
                        realLauncherProcesses());
  return *worker;
}

}  // namespace

HandOffAdmission handOffToDesktop(std::string address, bool userGesture) {
  return desktopWorker().handOff(std::move(address), userGesture);
}

void stopHandOffsToDesktop() { desktopWorker().stop(); }

}  // namespace lockvale::opener
