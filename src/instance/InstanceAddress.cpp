#include "instance/InstanceAddress.h"

#include <cstdint>
#include <cstdio>

namespace lockvale::instance {
namespace {

bool fitsSocketPath(const std::string& path) { return path.size() < kSocketPathCapacity; }

std::string joined(std::string_view directory, std::string_view name) {
  std::string path(directory);
  if (path.empty() || path.back() != '/') path += '/';
  path += name;
  return path;
}

}  // namespace

std::string directoryHash(std::string_view directory) {
  std::uint64_t hash = 0xcbf29ce484222325ULL;
  for (unsigned char byte : directory) {
    hash ^= byte;
    hash *= 0x100000001b3ULL;
  }
  char digits[17];
  std::snprintf(digits, sizeof digits, "%016llx", static_cast<unsigned long long>(hash));
  return digits;
}

InstanceAddress chooseInstanceAddress(std::string_view dataDirectory,
                                      const std::optional<std::string>& runtimeDirectory) {
  std::string inData = joined(dataDirectory, kSocketFileName);
  if (fitsSocketPath(inData)) return {InstanceAddress::Kind::Path, inData};

  const std::string hashedName = "lockvale-" + directoryHash(dataDirectory) + ".sock";
  if (runtimeDirectory && !runtimeDirectory->empty() && runtimeDirectory->front() == '/') {
    std::string inRuntime = joined(*runtimeDirectory, hashedName);
    if (fitsSocketPath(inRuntime)) return {InstanceAddress::Kind::Path, inRuntime};
  }
  return {InstanceAddress::Kind::Abstract, hashedName};
}

}  // namespace lockvale::instance
