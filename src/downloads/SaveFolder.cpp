/*
 * Picks the folder a save dialog opens in: the given download folder, but only when it is absolute
 * and stat shows a directory; otherwise home, which is returned without any check.
 */
#include "downloads/SaveFolder.h"

#include <sys/stat.h>

namespace lockvale::downloads {
namespace {

bool isDirectory(const std::string& path) {
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

}  // namespace

std::string proposedSaveFolder(const std::optional<std::string>& downloadFolder, const std::string& home) {
  if (downloadFolder && !downloadFolder->empty() && downloadFolder->front() == '/' && isDirectory(*downloadFolder)) {
    return *downloadFolder;
  }
  return home;
}

}  // namespace lockvale::downloads
