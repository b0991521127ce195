#pragma once
// The lock that makes one process the running instance of a web data
// directory: an exclusive flock on "<directory>/instance.lock", held until
// the process ends (the kernel drops it then, however the process ends).
// Two instances on one directory would each keep their own copy of the
// pages' local storage and overwrite each other's writes at exit.

#include <string>

namespace lockvale::instance {

inline constexpr const char* kLockFileName = "instance.lock";

class InstanceLock {
 public:
  enum class State {
    Held,         // this object holds the lock
    Busy,         // another open of the file holds it
    Unavailable,  // the file could not be opened or locked; see error()
  };

  // Opens (creating it, mode 0600) and tries to lock without waiting. The
  // descriptor is close-on-exec so that no helper process keeps the lock
  // alive, and a symbolic link in the file's place is refused.
  static InstanceLock tryAcquire(const std::string& directory);

  InstanceLock(InstanceLock&& other) noexcept;
  InstanceLock& operator=(InstanceLock&& other) noexcept;
  InstanceLock(const InstanceLock&) = delete;
  InstanceLock& operator=(const InstanceLock&) = delete;
  ~InstanceLock();

  State state() const { return state_; }
  const std::string& error() const { return error_; }

 private:
  InstanceLock(State state, int descriptor, std::string error);

  State state_;
  int descriptor_;
  std::string error_;
};

}  // namespace lockvale::instance
