/*
 * Applies the tray icon directory rule in a fixed order: an absolute path, then existence, then a
 * real directory, then ownership by `user`, then no group or other write bit. The error for the
 * first rule that fails is returned, and it names the path.
 */
#include "commands/tray/TrayArguments.h"

#include <sys/stat.h>

#include <string>

namespace lockvale::commands {

Result<void> judgeTempDirectory(std::string_view path, const std::optional<DirectoryFacts>& facts, uid_t user) {
  const std::string shown(path);
  if (path.empty() || path.front() != '/')
    return Error{"the tray icon directory `" + shown + "` is not an absolute path"};
  if (!facts) return Error{"the tray icon directory `" + shown + "` does not exist"};
  if (!facts->isDirectory) return Error{"the tray icon directory `" + shown + "` is not a directory"};
  if (facts->owner != user) return Error{"the tray icon directory `" + shown + "` belongs to another user"};
  // Only the write bits count: mode 040755 passes, while 040770 fails on S_IWGRP.
  if ((facts->mode & (S_IWGRP | S_IWOTH)) != 0) {
    return Error{"the tray icon directory `" + shown + "` is writable by other users"};
  }
  return success();
}

}  // namespace lockvale::commands
