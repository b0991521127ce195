/*
 * Creates a directory path one component at a time, with each new component set to mode 0700. It
 * then adds ownership and permission checks on top, for directories in places other users can
 * write to. Each failure is an Error whose text names the action, the directory's role, the path
 * and strerror's reason.
 */
#include "base/PrivateDirectory.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace lockvale {
namespace {

constexpr mode_t kPrivateMode = 0700;

bool exists(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0;
}

Error systemError(std::string_view action, std::string_view what, const std::string& path, int error) {
  return Error{"Failed to " + std::string(action) + " the " + std::string(what) + " " + path + ": " +
               std::strerror(error)};
}

// mkdir creates with at most the given bits; clear what the umask may have
// taken from the owner so the directory is exactly 0700.
Result<void> makeOne(const std::string& path, std::string_view what) {
  if (mkdir(path.c_str(), kPrivateMode) != 0) {
    int error = errno;
    // EEXIST counts as success, for instance when the component appeared between the exists check
    // and mkdir.
    if (error == EEXIST) return success();
    return systemError("create", what, path, error);
  }
  // mkdir's mode is cut by the umask: under 0277, 0700 & ~0277 gives 0500. The chmod sets the bits
  // back to 0700.
  if (chmod(path.c_str(), kPrivateMode) != 0) return systemError("create", what, path, errno);
  return success();
}

}  // namespace

Result<void> ensurePrivateDirectory(const std::string& path, std::string_view what) {
  // An existing path returns at once, whatever kind of file it is and whatever its mode.
  if (exists(path)) return success();
  std::filesystem::path target(path);
  std::filesystem::path prefix;
  for (const std::filesystem::path& part : target) {
    prefix /= part;
    std::string current = prefix.string();
    // Iterating "/a/b/" yields "/", "a", "b" and an empty last part for the trailing slash. The
    // root and empty parts are skipped, as are prefixes that already exist.
    if (part == "/" || part.empty() || exists(current)) continue;
    Result<void> made = makeOne(current, what);
    if (!made) return made;
  }
  // A path that still cannot be stat'ed after the loop is reported with ENOENT's reason.
  if (!exists(path)) return systemError("create", what, path, ENOENT);
  return success();
}

Result<void> ensureOwnPrivateDirectory(const std::string& path, uid_t owner, std::string_view what) {
  if (Result<void> made = ensurePrivateDirectory(path, what); !made) return made;
  // lstat, not stat: a symbolic link planted under the name must not lead
  // us into a directory somebody else chose.
  struct stat info {};
  if (lstat(path.c_str(), &info) != 0) return systemError("inspect", what, path, errno);
  const std::string named = "The " + std::string(what) + " " + path;
  if (!S_ISDIR(info.st_mode)) return Error{named + " is not a directory"};
  if (info.st_uid != owner) return Error{named + " belongs to another user"};
  return success();
}

Result<void> ensureSoleUserDirectory(const std::string& path, uid_t owner, std::string_view what) {
  if (Result<void> own = ensureOwnPrivateDirectory(path, owner, what); !own) return own;
  struct stat info {};
  if (lstat(path.c_str(), &info) != 0) return systemError("inspect", what, path, errno);
  // 077 masks the group and other bits; mode 0701 leaves 01 and is refused.
  if ((info.st_mode & 077) != 0) {
    char mode[8];
    // The shown mode keeps the special bits, so a sticky world-writable directory reads 1777.
    std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(info.st_mode & 07777));
    return Error{"The " + std::string(what) + " " + path + " is open to other users (mode " + mode + ")"};
  }
  return success();
}

}  // namespace lockvale
