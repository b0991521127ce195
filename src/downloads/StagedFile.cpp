#include "downloads/StagedFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>
#include <vector>

namespace lockvale::downloads {
namespace {

std::string folderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == 0 ? "/" : path.substr(0, slash);
}

// The staged file's own name is short, not the target's: the engine writes
// a partial file beside it under the same name plus a suffix, which a target
// name near the file system's limit would push past it.
constexpr const char* kStagedName = "download";

Error systemError(const std::string& what, int error) { return Error{what + ": " + std::strerror(error)}; }

// The file the engine wrote: a regular file (never a link someone put
// there), made owner-only and flushed before it gets its name.
Result<void> sealStagedFile(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return systemError("the downloaded data cannot be found", errno);
  struct stat status {};
  Result<void> result;
  if (::fstat(fd, &status) != 0) {
    result = systemError("the downloaded data cannot be read", errno);
  } else if (!S_ISREG(status.st_mode)) {
    result = Error{"the downloaded data is not a file"};
  } else if (::fchmod(fd, S_IRUSR | S_IWUSR) != 0) {
    result = systemError("the file's permissions cannot be set", errno);
  } else if (::fsync(fd) != 0) {
    result = systemError("the file cannot be written to disk", errno);
  }
  ::close(fd);
  return result;
}

// rename(2) replaces; without `replace` a file that appeared under the name
// since the dialog must not be lost. File systems without RENAME_NOREPLACE
// get link(2), which never replaces either.
Result<void> moveIntoPlace(const std::string& from, const std::string& to, bool replace) {
  if (replace) {
    if (::rename(from.c_str(), to.c_str()) != 0) return systemError("the file cannot be given its name", errno);
    return success();
  }
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return success();
  int error = errno;
  if (error == EINVAL || error == ENOSYS) {
    if (::link(from.c_str(), to.c_str()) == 0) return success();
    error = errno;
  }
  if (error == EEXIST) return Error{"a file of that name appeared in the folder meanwhile; it was left as it is"};
  return systemError("the file cannot be given its name", error);
}

void syncFolder(const std::string& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  (void)::fsync(fd);
  ::close(fd);
}

// Everything in the private directory (the file, and any partial file the
// engine keeps beside it), then the directory.
void removeDirectory(const std::string& directory) {
  std::vector<std::string> names;
  if (DIR* listing = ::opendir(directory.c_str())) {
    while (const dirent* entry = ::readdir(listing)) {
      const std::string name = entry->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    ::closedir(listing);
  }
  for (const std::string& name : names) (void)::unlink((directory + "/" + name).c_str());
  (void)::rmdir(directory.c_str());
}

}  // namespace

Result<StagedFile> StagedFile::create(const std::string& target) {
  if (target.empty() || target.front() != '/' || target.back() == '/') return Error{"not a path to a file"};
  std::string pattern = folderOf(target) + "/.lockvale-save-XXXXXX";
  if (!::mkdtemp(pattern.data())) return systemError("nothing can be written in the folder", errno);
  return StagedFile(target, pattern, pattern + "/" + kStagedName);
}

StagedFile::StagedFile(std::string target, std::string directory, std::string stagingPath)
    : target_(std::move(target)), directory_(std::move(directory)), stagingPath_(std::move(stagingPath)) {}

StagedFile::StagedFile(StagedFile&& other) noexcept
    : target_(std::move(other.target_)),
      directory_(std::exchange(other.directory_, std::string())),
      stagingPath_(std::move(other.stagingPath_)) {}

StagedFile& StagedFile::operator=(StagedFile&& other) noexcept {
  if (this != &other) {
    discard();
    target_ = std::move(other.target_);
    directory_ = std::exchange(other.directory_, std::string());
    stagingPath_ = std::move(other.stagingPath_);
  }
  return *this;
}

StagedFile::~StagedFile() { discard(); }

Result<void> StagedFile::commit(bool replace) {
  if (directory_.empty()) return Error{"the file was already saved or given up"};
  Result<void> result = sealStagedFile(stagingPath_);
  if (result) result = moveIntoPlace(stagingPath_, target_, replace);
  if (result) syncFolder(folderOf(target_));
  discard();
  return result;
}

void StagedFile::discard() {
  if (directory_.empty()) return;
  removeDirectory(directory_);
  directory_.clear();
}

}  // namespace lockvale::downloads
