/*
 * Reads a whole image file for a page, refusing anything that is not a regular file within a size
 * limit. readImageFile stats the name, opens it without blocking, then fstats the descriptor and
 * requires the same device and inode and the limit again before reading. Descriptor closes the
 * descriptor on each return. Every refusal returns imageFileError for the path, so callers cannot
 * tell causes apart.
 */
#include "commands/image/ImageFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <nlohmann/json.hpp>

namespace lockvale::commands {
namespace {

// Closes the descriptor on every way out.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

bool isWithinLimit(const struct stat& info, off_t maxBytes) {
  // S_ISREG rules out directories, pipes, sockets and devices; the limit is inclusive, so a file
  // of exactly maxBytes passes.
  return S_ISREG(info.st_mode) && info.st_size >= 0 && info.st_size <= maxBytes;
}

bool sameFile(const struct stat& named, const struct stat& opened) {
  // Device and inode together name one file, so a name swapped for another file between stat and
  // open gives a different pair.
  return named.st_dev == opened.st_dev && named.st_ino == opened.st_ino;
}

int openForReading(const std::string& path) {
  int fd;
  do {
    fd = open(path.c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

// Up to `size` bytes; fewer when the file shrank meanwhile.
std::vector<std::uint8_t> readUpTo(int fd, std::size_t size) {
  std::vector<std::uint8_t> bytes(size);
  std::size_t done = 0;
  while (done < bytes.size()) {
    // Short reads continue until size bytes are in, read returns 0 or an error other than EINTR
    // occurs; e.g. size 10 on a file shrunk to 6 reads 6, then 0, and resizes to 6.
    ssize_t got = read(fd, bytes.data() + done, bytes.size() - done);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    done += static_cast<std::size_t>(got);
  }
  bytes.resize(done);
  return bytes;
}

}  // namespace

Error imageFileError(std::string_view path) {
  const std::string quoted =
      nlohmann::json(std::string(path)).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  return Error{"no image can be read from the file " + quoted};
}

Result<std::vector<std::uint8_t>> readImageFile(const std::string& path, off_t maxBytes) {
  // A NUL would end the C string given to stat and open, so the system would look up a shorter
  // name than the page gave.
  if (path.find('\0') != std::string::npos) return imageFileError(path);
  struct stat named {};
  if (stat(path.c_str(), &named) != 0 || !isWithinLimit(named, maxBytes)) return imageFileError(path);

  Descriptor file(openForReading(path));
  if (file.get() < 0) return imageFileError(path);
  struct stat opened {};
  if (fstat(file.get(), &opened) != 0 || !sameFile(named, opened) || !isWithinLimit(opened, maxBytes)) {
    return imageFileError(path);
  }
  // The size from fstat bounds the read, so a file that grows afterwards is read only up to that
  // size.
  return readUpTo(file.get(), static_cast<std::size_t>(opened.st_size));
}

}  // namespace lockvale::commands
