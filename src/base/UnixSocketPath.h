#pragma once
// How long a Unix socket's path may be: sockaddr_un's sun_path, the
// terminating null included. A longer path is cut short by the kernel.

#include <sys/un.h>

#include <cstddef>

namespace lockvale {

inline constexpr std::size_t kUnixSocketPathCapacity = sizeof(sockaddr_un{}.sun_path);
// The longest path that fits, in bytes, without its terminating null.
inline constexpr std::size_t kUnixSocketPathMax = kUnixSocketPathCapacity - 1;

}  // namespace lockvale
