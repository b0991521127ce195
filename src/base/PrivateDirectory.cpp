#include "webview/PrivateDirectory.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace lockvale::webview {
namespace {

constexpr mode_t kPrivateMode = 0700;

bool exists(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0;
}

Error creationError(const std::string& path, int error) {
  return Error{"Failed to create the web data directory " + path + ": " + std::strerror(error)};
}

// mkdir creates with at most the given bits; clear what the umask may have
// taken from the owner so the directory is exactly 0700.
Result<void> makeOne(const std::string& path) {
  if (mkdir(path.c_str(), kPrivateMode) != 0) {
    int error = errno;
    if (error == EEXIST) return success();
    return creationError(path, error);
  }
  if (chmod(path.c_str(), kPrivateMode) != 0) return creationError(path, errno);
  return success();
}

}  // namespace

Result<void> ensurePrivateDirectory(const std::string& path) {
  if (exists(path)) return success();
  std::filesystem::path target(path);
  std::filesystem::path prefix;
  for (const std::filesystem::path& part : target) {
    prefix /= part;
    std::string current = prefix.string();
    if (part == "/" || part.empty() || exists(current)) continue;
    Result<void> made = makeOne(current);
    if (!made) return made;
  }
  if (!exists(path)) return creationError(path, ENOENT);
  return success();
}

}  // namespace lockvale::webview
