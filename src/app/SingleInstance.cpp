/*
 * Decides at start whether this process may run on its web data directory. claim resolves and
 * creates the directory, picks an instance address from it, the runtime and temporary directories
 * and the user id, then claims the directory. The outcome either ends the start with a status or
 * yields a SingleInstance that holds the lock and address. answerLaterStarts later uses that
 * address to listen for show requests, and keeps the listener in the object.
 */
#include "app/SingleInstance.h"

#include <unistd.h>

#include "base/Environment.h"
#include "base/Log.h"
#include "base/PrivateDirectory.h"
#include "instance/DataDirectoryClaim.h"
#include "traymenu/TrayController.h"
#include "webview/WebDataDirectory.h"

namespace lockvale {
namespace {

void printNotice(const std::string& notice) {
  if (!notice.empty()) logWarning(notice);
}

// The same directory the engine context is given; created here already so
// that the lock file has its place.
std::optional<std::string> dataDirectory(const Environment& environment, const std::string& applicationIdentifier) {
  std::optional<std::string> directory = webview::resolveWebDataDirectory(environment, applicationIdentifier);
  // A directory that cannot be created is reported by the window's setup.
  if (!directory || !ensurePrivateDirectory(*directory, "web data directory")) return std::nullopt;
  return directory;
}

}  // namespace

SingleInstanceClaim SingleInstance::claim(const std::string& applicationIdentifier) {
  Environment environment = processEnvironment();
  std::optional<std::string> directory = dataDirectory(environment, applicationIdentifier);
  // Without a directory the process runs with an empty guard. It has no address, so
  // answerLaterStarts returns at once.
  if (!directory) return {SingleInstance{}, 0};

  instance::InstanceAddress address = instance::chooseInstanceAddress(
      *directory, environment.variable("XDG_RUNTIME_DIR"), environment.variable("TMPDIR"), getuid());
  instance::DataDirectoryClaim claimed = instance::claimDataDirectory(*directory, address);
  printNotice(claimed.notice);
  // The notice is already printed by now. Leave ends the start with status 0 and Refuse with
  // status 1.
  switch (claimed.outcome) {
    case instance::DataDirectoryClaim::Outcome::Leave: return {std::nullopt, 0};
    case instance::DataDirectoryClaim::Outcome::Refuse: return {std::nullopt, 1};
    case instance::DataDirectoryClaim::Outcome::Run: break;
  }

  SingleInstance guard;
  // A Run outcome without a lock leaves the guard empty as well, so no listener is started later.
  if (claimed.lock) {
    guard.lock_ = std::move(claimed.lock);
    guard.address_ = std::move(address);
  }
  return {std::move(guard), 0};
}

void SingleInstance::answerLaterStarts(shell::Shell& shell) {
  if (!address_) return;
  auto listener = instance::ShowRequestListener::start(
      *address_, [&shell] { shell.loop().post([&shell] { traymenu::showMainWindow(shell); }); });
  if (!listener) {
    // A listener that cannot start is not fatal: this instance keeps running and only logs a
    // warning.
    printNotice(listener.error().text + "; a second start on this data directory will not show this window");
    return;
  }
  listener_ = std::move(*listener);
}

}  // namespace lockvale
