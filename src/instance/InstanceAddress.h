#pragma once
// Where the running instance of a web data directory listens for a second
// start's request. Pure: the choice depends only on the paths given.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace lockvale::instance {

// sockaddr_un's sun_path holds 108 bytes, the terminating null included.
inline constexpr std::size_t kSocketPathCapacity = 108;
inline constexpr const char* kSocketFileName = "instance.sock";

struct InstanceAddress {
  enum class Kind { Path, Abstract };
  Kind kind = Kind::Path;
  // A file system path, or a name in the abstract namespace (without the
  // leading null byte).
  std::string name;

  bool operator==(const InstanceAddress&) const = default;
};

// The socket file in the data directory when its path fits sun_path; else a
// file in the runtime directory (absolute, and the path fits) named after a
// hash of the data directory; else an abstract name made of the same hash.
// The data directory and the runtime directory are private to the user, so
// a path is preferred; the abstract namespace is reachable by any local
// user, and the listener checks the peer's user id for that reason.
InstanceAddress chooseInstanceAddress(std::string_view dataDirectory,
                                      const std::optional<std::string>& runtimeDirectory);

// A 64-bit FNV-1a hash of the directory as 16 lower-case hex digits: the
// same in every build, unlike std::hash.
std::string directoryHash(std::string_view directory);

}  // namespace lockvale::instance
