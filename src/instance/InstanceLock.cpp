/*
 * Holds the instance lock as an open descriptor carrying an exclusive, non-waiting flock. The lock
 * object is move-only, and closing its descriptor in the destructor or on assignment is what
 * releases the lock. tryAcquire reports Held, Busy when the lock is already held elsewhere, or
 * Unavailable with an error text.
 */
#include "instance/InstanceLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace lockvale::instance {
namespace {

int openLockFile(const std::string& path) {
  int descriptor;
  do {
    // Retried only on EINTR. O_NOFOLLOW makes open fail when the final name is a symbolic link.
    descriptor = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  } while (descriptor < 0 && errno == EINTR);
  return descriptor;
}

}  // namespace

InstanceLock InstanceLock::tryAcquire(const std::string& directory) {
  const std::string path = directory + "/" + kLockFileName;
  int descriptor = openLockFile(path);
  if (descriptor < 0) {
    return InstanceLock(State::Unavailable, -1, "cannot open " + path + ": " + std::strerror(errno));
  }
  int locked;
  do {
    locked = flock(descriptor, LOCK_EX | LOCK_NB);
  } while (locked != 0 && errno == EINTR);
  if (locked == 0) return InstanceLock(State::Held, descriptor, {});

  // Saved before close, which may overwrite errno.
  int error = errno;
  close(descriptor);
  // EWOULDBLOCK alone means Busy; every other failure is Unavailable and carries its text.
  if (error == EWOULDBLOCK) return InstanceLock(State::Busy, -1, {});
  return InstanceLock(State::Unavailable, -1, "cannot lock " + path + ": " + std::strerror(error));
}

InstanceLock::InstanceLock(State state, int descriptor, std::string error)
    : state_(state), descriptor_(descriptor), error_(std::move(error)) {}

InstanceLock::InstanceLock(InstanceLock&& other) noexcept
    : state_(other.state_), descriptor_(std::exchange(other.descriptor_, -1)), error_(std::move(other.error_)) {}

InstanceLock& InstanceLock::operator=(InstanceLock&& other) noexcept {
  if (this != &other) {
    // Closing the old descriptor drops its lock before this object takes over the other's.
    if (descriptor_ >= 0) close(descriptor_);
    state_ = other.state_;
    descriptor_ = std::exchange(other.descriptor_, -1);
    error_ = std::move(other.error_);
  }
  return *this;
}

InstanceLock::~InstanceLock() {
  if (descriptor_ >= 0) close(descriptor_);
}

}  // namespace lockvale::instance
