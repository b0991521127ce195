/*
 * Chooses the socket path on which a data directory's running instance listens by trying places in
 * a fixed order and keeping the first whose path still fits a socket address. Every candidate goes
 * through joined and is checked by fitsSocketPath. When the data directory is too deep, the file
 * name becomes a hash of that directory, so distinct directories sharing a fallback place still
 * get distinct files. The final /tmp place always fits.
 */
#include "instance/InstanceAddress.h"

#include <cstdint>
#include <cstdio>

namespace lockvale::instance {
namespace {

// Strictly less, so the terminating null byte also fits: a path of exactly kUnixSocketPathCapacity
// bytes is refused.
bool fitsSocketPath(const std::string& path) { return path.size() < kUnixSocketPathCapacity; }

bool isAbsolute(const std::optional<std::string>& directory) {
  // A missing, empty or relative directory is passed over, so the choice falls through to the next
  // place.
  return directory && !directory->empty() && directory->front() == '/';
}

std::string joined(std::string_view directory, std::string_view name) {
  std::string path(directory);
  // Adds a slash only when one is missing, so "/data/" and "/data" both give
  // "/data/instance.sock".
  if (path.empty() || path.back() != '/') path += '/';
  path += name;
  return path;
}

// "<temp>/lockvale-<user>/<hash>.sock"; nullopt when it does not fit.
std::optional<InstanceAddress> inPrivateTempDirectory(std::string_view temp, uid_t user, const std::string& hash) {
  std::string directory = joined(temp, "lockvale-" + std::to_string(user));
  std::string path = joined(directory, hash + ".sock");
  if (!fitsSocketPath(path)) return std::nullopt;
  return InstanceAddress{std::move(path), std::move(directory)};
}

}  // namespace

std::string directoryHash(std::string_view directory) {
  std::uint64_t hash = 0xcbf29ce484222325ULL;
  for (unsigned char byte : directory) {
    // XOR before multiply makes this the FNV-1a order; the unsigned 64-bit product wraps by
    // design.
    hash ^= byte;
    hash *= 0x100000001b3ULL;
  }
  char digits[17];
  std::snprintf(digits, sizeof digits, "%016llx", static_cast<unsigned long long>(hash));
  return digits;
}

InstanceAddress chooseInstanceAddress(std::string_view dataDirectory,
                                      const std::optional<std::string>& runtimeDirectory,
                                      const std::optional<std::string>& tempDirectory, uid_t user) {
  std::string inData = joined(dataDirectory, kSocketFileName);
  if (fitsSocketPath(inData)) return {std::move(inData), std::nullopt};

  const std::string hash = directoryHash(dataDirectory);
  if (isAbsolute(runtimeDirectory)) {
    std::string inRuntime = joined(*runtimeDirectory, "lockvale-" + hash + ".sock");
    if (fitsSocketPath(inRuntime)) return {std::move(inRuntime), std::nullopt};
  }
  if (isAbsolute(tempDirectory)) {
    // When the temp directory's path is too long, the choice falls through to the shared /tmp
    // below.
    if (auto address = inPrivateTempDirectory(*tempDirectory, user, hash)) return std::move(*address);
  }
  // "/tmp/lockvale-4294967295/" and 21 more bytes: always room.
  return *inPrivateTempDirectory(kSharedTempDirectory, user, hash);
}

}  // namespace lockvale::instance
