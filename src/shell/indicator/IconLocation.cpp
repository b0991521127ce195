/*
 * Decides where tray icon files go and writes them there. chooseIconDirectory picks a subdirectory
 * of an absolute runtime directory, or else a per-user directory in the temp directory.
 * prepareIconDirectory must create that directory before writeIconFile puts bytes at a path from
 * iconFilePath or iconFilePathAt. Tray identifiers come from one function-local counter shared by
 * the whole process.
 */
#include "shell/indicator/IconLocation.h"

#include <fcntl.h>
#include <glib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "base/PrivateDirectory.h"

namespace lockvale::shell {

namespace {

// Adds a slash only when one is missing, so "/run/user/1000/" and "/run/user/1000" both give
// "/run/user/1000/lockvale-tray"; an empty directory gives "/" followed by the name.
std::string joinPath(std::string_view directory, std::string_view name) {
  std::string path(directory);
  if (path.empty() || path.back() != '/') path.push_back('/');
  path.append(name);
  return path;
}

Error systemError(std::string_view what, const std::string& path, int errorNumber) {
  return Error{std::string(what) + " " + path + ": " + std::strerror(errorNumber)};
}

// g_mkdir_with_parents also succeeds when the directory already exists, so a second tray icon may
// prepare it again. A regular file in the way fails with its errno.
Result<void> createRuntimeSubdirectory(const std::string& path) {
  if (g_mkdir_with_parents(path.c_str(), 0777) != 0) {
    return systemError("Failed to create the tray icon directory", path, errno);
  }
  return success();
}

Result<void> writeAll(int fd, const std::string& path, std::span<const std::uint8_t> bytes) {
  // write may take fewer bytes than asked, so the span is advanced past what was written until
  // nothing is left; an interrupted call is retried.
  while (!bytes.empty()) {
    ssize_t written = write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return systemError("Failed to write the tray icon file", path, errno);
    }
    bytes = bytes.subspan(static_cast<std::size_t>(written));
  }
  return success();
}

}  // namespace

IconDirectory chooseIconDirectory(std::optional<std::string_view> runtimeDir, std::string_view tempDir, uid_t uid) {
  // Only an absolute value counts. A relative or empty XDG_RUNTIME_DIR falls back, since a
  // relative path would resolve against the current directory.
  if (runtimeDir && !runtimeDir->empty() && runtimeDir->front() == '/') {
    return IconDirectory{joinPath(*runtimeDir, kIconSubdirectory), false};
  }
  // For uid 1000 and "/tmp" this gives "/tmp/lockvale-tray-1000".
  std::string perUser = std::string(kIconSubdirectory) + "-" + std::to_string(uid);
  return IconDirectory{joinPath(tempDir, perUser), true};
}

Result<void> prepareIconDirectory(const IconDirectory& directory, uid_t uid) {
  if (directory.sharedTempFallback) return ensureOwnPrivateDirectory(directory.path, uid, "tray icon directory");
  return createRuntimeSubdirectory(directory.path);
}

std::string iconFileName(std::string_view trayIdentifier) {
  return std::string(kIconFilePrefix) + std::string(trayIdentifier) + "-0.png";
}

std::string iconFilePath(const IconDirectory& directory, std::string_view trayIdentifier) {
  return joinPath(directory.path, iconFileName(trayIdentifier));
}

Result<void> writeIconFile(const std::string& path, std::span<const std::uint8_t> bytes) {
  // Never through a link at the icon's name, in either directory: the file
  // is the program's own, and a link there can only be a trap.
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0666);
  if (fd < 0) return systemError("Failed to open the tray icon file", path, errno);
  Result<void> written = writeAll(fd, path, bytes);
  // A close error is reported only when the writes succeeded, so the first failure is the one
  // returned.
  if (close(fd) != 0 && written.ok()) {
    return systemError("Failed to write the tray icon file", path, errno);
  }
  return written;
}

// With generation 0 this yields the same path as iconFilePath.
std::string iconFilePathAt(const IconDirectory& directory, std::string_view trayIdentifier, unsigned long generation) {
  return joinPath(directory.path, std::string(kIconFilePrefix) + std::string(trayIdentifier) + "-" +
                                      std::to_string(generation) + ".png");
}

// --- Tray identifiers ---

std::string formatTrayIdentifier(long processId, std::uint64_t sequence) {
  return std::to_string(processId) + "-" + std::to_string(sequence);
}

std::string nextTrayIdentifier() {
  // Initialized once per process, thread-safely under the language rules, so every caller draws
  // from the same sequence starting at 1.
  static TrayIdentifierCounter counter;
  return formatTrayIdentifier(static_cast<long>(getpid()), counter.take());
}

}  // namespace lockvale::shell
