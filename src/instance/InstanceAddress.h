#pragma once
// Where the running instance of a web data directory listens for a second
// start's request. Pure: the choice depends only on the paths given.
//
// The address is always a socket file in a directory of the user's own, never
// a name in the abstract namespace: an abstract name belongs to whoever binds
// it first, and another local user could bind it before the instance does.

#include <sys/types.h>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "base/UnixSocketPath.h"

namespace lockvale::instance {

inline constexpr const char* kSocketFileName = "instance.sock";
inline constexpr const char* kSharedTempDirectory = "/tmp";

struct InstanceAddress {
  // The socket file.
  std::string path;
  // Set when the file lives in a directory of the user's own below the
  // shared temp directory: that directory must be made, or found, mode 0700
  // and the user's before the instance listens there.
  std::optional<std::string> privateDirectory;

  bool operator==(const InstanceAddress&) const = default;
};

// In order, the first whose path fits sun_path:
//   "<data directory>/instance.sock";
//   "<runtime directory>/lockvale-<hash>.sock" (runtime directory absolute);
//   "<temp>/lockvale-<user>/<hash>.sock" with its private directory, where
//   temp is `tempDirectory` (TMPDIR) when absolute and short enough, else
//   "/tmp", which always leaves room.
// <hash> is directoryHash(data directory), <user> the decimal user id.
InstanceAddress chooseInstanceAddress(std::string_view dataDirectory,
                                      const std::optional<std::string>& runtimeDirectory,
                                      const std::optional<std::string>& tempDirectory, uid_t user);

// A 64-bit FNV-1a hash of the directory as 16 lower-case hex digits: the
// same in every build, unlike std::hash.
std::string directoryHash(std::string_view directory);

}  // namespace lockvale::instance
