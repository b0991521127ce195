#pragma once
// Where the tray icon file lives, how it is written there, and the tray
// identifiers that name it (at the end).
//
// With an absolute XDG_RUNTIME_DIR the icons go to a fixed subdirectory of
// it: that directory is private to the user already, so the subdirectory is
// made with 0777 and the file with 0666 (both before the umask). The file is
// still never written through a symbolic link at its name.
//
// Without one, the system temp directory is shared with other users, who
// could pre-create a fixed-name directory there or plant a symbolic link at
// the icon's name and make this program truncate a file of the user's. The
// fallback is therefore a per-user directory, made 0700 and accepted only if
// it is a real directory (not a link) owned by the user, and the file is
// opened without following a link at its name.

#include <sys/types.h>

#include <atomic>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "base/Result.h"

namespace lockvale::shell {

inline constexpr std::string_view kIconSubdirectory = "lockvale-tray";
inline constexpr std::string_view kIconFilePrefix = "lockvale-tray-";

struct IconDirectory {
  std::string path;
  // True for the per-user directory in the shared temp directory, which is
  // created and checked strictly (see above).
  bool sharedTempFallback = false;
};

// Pure: `runtimeDir` is the value of XDG_RUNTIME_DIR (absent when unset),
// `tempDir` the system temp directory, `uid` the user that owns the icons.
IconDirectory chooseIconDirectory(std::optional<std::string_view> runtimeDir, std::string_view tempDir, uid_t uid);

// Creates the directory as described above; for the fallback also verifies
// that it is a real directory owned by `uid`.
Result<void> prepareIconDirectory(const IconDirectory& directory, uid_t uid);

// "<prefix><identifier>-0.png": the icon never changes, so its generation is 0.
std::string iconFileName(std::string_view trayIdentifier);

std::string iconFilePath(const IconDirectory& directory, std::string_view trayIdentifier);

// Creates or truncates the file (0666 before the umask) and writes `bytes`.
// A symbolic link at `path` is refused, in either directory.
Result<void> writeIconFile(const std::string& path, std::span<const std::uint8_t> bytes);

// "<prefix><identifier>-<generation>.png": an icon that changes gets a new
// generation, so a host that caches icons by file name shows the new one.
std::string iconFilePathAt(const IconDirectory& directory, std::string_view trayIdentifier, unsigned long generation);

// Tray identifiers: "<process id>-<n>", where n counts the tray icons made by
// this process, starting at 1. Two processes never share an identifier, so
// their indicator ids and icon files never collide.

// A counter that hands out 1, 2, 3, ... once each, also across threads.
class TrayIdentifierCounter {
 public:
  std::uint64_t take() { return next_.fetch_add(1, std::memory_order_relaxed); }

 private:
  std::atomic<std::uint64_t> next_{1};
};

std::string formatTrayIdentifier(long processId, std::uint64_t sequence);

// The next identifier of this process (process-wide counter; thread-safe).
std::string nextTrayIdentifier();

}  // namespace lockvale::shell
