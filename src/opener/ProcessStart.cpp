/*
 * Starts launcher programs without a shell. prepareChild does all allocation and opens every
 * descriptor before fork: the resolved path, argv and envp, /dev/null, and a close-on-exec error
 * pipe, each kept above descriptors 0 to 2. In the child, any failure before or during exec writes
 * errno into the pipe and exits with 127. A successful exec closes the write end, so the parent
 * reads end-of-file and gets 0. startChild hands back the pid for waitForChild to reap, while
 * startDetached forks twice so that the launcher runs in its own session, and it reaps only the
 * intermediate process.
 */
#include "opener/ProcessStart.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/ChildEnvironment.h"

namespace lockvale::opener {
namespace {

// Owns one file descriptor.
class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : fd_(fd) {}
  // The moved-from object is left at -1, so its destructor closes nothing and the descriptor has
  // exactly one owner.
  UniqueFd(UniqueFd&& other) noexcept : fd_(other.release()) {}
  // The source is released before reset closes this object's current descriptor, so the source can
  // never close the adopted one later.
  UniqueFd& operator=(UniqueFd&& other) noexcept {
    reset(other.release());
    return *this;
  }
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  ~UniqueFd() { reset(); }

  int get() const { return fd_; }
  int release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }
  // Closes the held descriptor, if there is one, before adopting the new value; -1 stands for
  // holding nothing.
  void reset(int fd = -1) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }

 private:
  int fd_ = -1;
};

// Everything exec needs, built before fork: the child may only make
// async-signal-safe calls, so it must not allocate.
struct PreparedExec {
  // The resolved file that execve runs, while argv[0] keeps the name as the launcher gave it.
  std::string path;
  std::vector<std::string> strings;
  // Points into the buffers of strings and ends with nullptr, so strings must not change once
  // these pointers are taken.
  std::vector<char*> argv;
  std::vector<std::string> environment;
  // Points into environment in the same way as argv points into strings, and is also terminated by
  // nullptr.
  std::vector<char*> envp;
};

// The parent reads from readEnd, and the child, or the detached grandchild, writes a failed errno
// to writeEnd.
struct ErrorPipe {
  UniqueFd readEnd;
  UniqueFd writeEnd;
};

// Reads errno, so it must be called straight after the failing call and before anything else can
// overwrite it.
Error lastError() { return Error{errorText(errno)}; }

// Keeps a descriptor clear of 0, 1 and 2 so that redirecting the standard
// streams in the child cannot overwrite it (possible when the program was
// started with a standard stream closed).
Result<UniqueFd> aboveStandardStreams(int fd) {
  UniqueFd owned(fd);
  // A descriptor of 3 or more is kept as it is.
  if (fd > STDERR_FILENO) return owned;
  // Returns the lowest free descriptor of 3 or more, with close-on-exec set. If fd was 1, for
  // example, the copy lands on 3 or above and `owned` closes the original 1 on return.
  const int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
  if (moved < 0) return lastError();
  return UniqueFd(moved);
}

Result<UniqueFd> openNullDevice() {
  // O_CLOEXEC keeps this copy out of the launcher; dup2 onto 0 to 2 gives descriptors without that
  // flag, so the redirected streams survive exec.
  const int fd = ::open("/dev/null", O_RDWR | O_CLOEXEC);
  if (fd < 0) return lastError();
  return aboveStandardStreams(fd);
}

Result<ErrorPipe> openErrorPipe() {
  int fds[2];
  // The write end must be close-on-exec, because its closing at a successful exec is what tells
  // the parent that the start worked.
  if (::pipe2(fds, O_CLOEXEC) != 0) return lastError();
  // Taking ownership of the write end first means it is closed if moving the read end fails.
  UniqueFd writeEnd(fds[1]);
  Result<UniqueFd> readEnd = aboveStandardStreams(fds[0]);
  if (!readEnd) return readEnd.error();
  Result<UniqueFd> safeWriteEnd = aboveStandardStreams(writeEnd.release());
  if (!safeWriteEnd) return safeWriteEnd.error();
  return ErrorPipe{std::move(*readEnd), std::move(*safeWriteEnd)};
}

// For example, program "xdg-open" with arguments {"f"} gives argv {"xdg-open", "f", nullptr} and a
// path found through findOnPath. A failed lookup returns before any descriptor is opened.
Result<PreparedExec> prepareExec(const Launcher& launcher) {
  Result<std::string> path = findOnPath(launcher.program);
  if (!path) return path.error();
  PreparedExec prepared;
  prepared.path = std::move(*path);
  prepared.strings.push_back(launcher.program);
  prepared.strings.insert(prepared.strings.end(), launcher.arguments.begin(), launcher.arguments.end());
  // The pointers are taken only after every string has been appended, because a later push_back
  // could reallocate the vector and leave them dangling.
  for (std::string& text : prepared.strings) prepared.argv.push_back(text.data());
  prepared.argv.push_back(nullptr);
  prepared.environment = environmentForStartedPrograms();
  for (std::string& entry : prepared.environment) prepared.envp.push_back(entry.data());
  prepared.envp.push_back(nullptr);
  return prepared;
}

// stat follows symlinks, and only a regular file counts. An existing regular file without execute
// permission sets sawNonExecutable, so that the search reports EACCES instead of ENOENT.
bool isExecutableFile(const std::string& path, bool& sawNonExecutable) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
  if (::access(path.c_str(), X_OK) == 0) return true;
  sawNonExecutable = true;
  return false;
}

std::string searchPath() {
  // A PATH that is set but empty comes back as "", which findOnPath searches as a single empty
  // entry, meaning the working directory.
  if (const char* path = std::getenv("PATH")) return path;
  // When PATH is unset, the system's default path is used. The first confstr call returns the size
  // including the NUL, which resize then drops, and a size of 0 gives "".
  const size_t size = ::confstr(_CS_PATH, nullptr, 0);
  std::string fallback(size, '\0');
  ::confstr(_CS_PATH, fallback.data(), size);
  fallback.resize(size > 0 ? size - 1 : 0);
  return fallback;
}

// --- Child side: async-signal-safe calls only from here to exec. ---

[[noreturn]] void reportAndExit(int errorPipe, int errorNumber) {
  // The write result is not checked because the child exits with 127 in either case; a short write
  // leaves the parent reading 0.
  const ssize_t ignored = ::write(errorPipe, &errorNumber, sizeof errorNumber);
  (void)ignored;
  ::_exit(127);
}

// The launcher should not inherit a blocked signal mask or an ignored
// SIGPIPE from the GUI program.
void resetSignals() {
  // The signal mask and ignored dispositions survive exec, so they are reset here in the forked
  // child before exec.
  sigset_t none;
  ::sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  ::signal(SIGPIPE, SIG_DFL);
}

[[noreturn]] void execLauncher(const PreparedExec& prepared, int nullDevice, int errorPipe) {
  // Each standard stream becomes /dev/null. nullDevice is at 3 or above, so none of these dup2
  // calls can close it.
  for (int stream : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
    if (::dup2(nullDevice, stream) < 0) reportAndExit(errorPipe, errno);
  }
  ::execve(prepared.path.c_str(), prepared.argv.data(), prepared.envp.data());
  // Reached only when execve failed, and errno still holds the reason.
  reportAndExit(errorPipe, errno);
}

[[noreturn]] void detachAndExec(const PreparedExec& prepared, int nullDevice, int errorPipe) {
  // A failed fork in the intermediate process is reported through the same pipe, so startDetached
  // returns it as an Error.
  const pid_t grandchild = ::fork();
  if (grandchild < 0) reportAndExit(errorPipe, errno);
  // The intermediate process exits at once, so startDetached's waitpid returns without waiting for
  // the launcher.
  if (grandchild > 0) ::_exit(0);
  // The grandchild starts a new session with no controlling terminal. The pipe's write end stays
  // open in it until exec.
  if (::setsid() < 0) reportAndExit(errorPipe, errno);
  execLauncher(prepared, nullDevice, errorPipe);
}

// --- Parent side. ---

// The errno that the child sent, or 0 when the pipe closed empty (exec
// succeeded and closed the write end).
int readChildError(int readEnd) {
  // Retries after EINTR and keeps reading after partial reads. End-of-file, an error, or fewer
  // than sizeof(int) bytes all give 0.
  int errorNumber = 0;
  size_t received = 0;
  auto* bytes = reinterpret_cast<char*>(&errorNumber);
  while (received < sizeof errorNumber) {
    const ssize_t n = ::read(readEnd, bytes + received, sizeof errorNumber - received);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    received += static_cast<size_t>(n);
  }
  return received == sizeof errorNumber ? errorNumber : 0;
}

pid_t waitIgnoringInterrupts(pid_t child, int& status) {
  pid_t result;
  do {
    // Retries while waitpid is interrupted by a signal; any other failure returns -1 with errno
    // set.
    result = ::waitpid(child, &status, 0);
  } while (result < 0 && errno == EINTR);
  return result;
}

struct ChildResources {
  PreparedExec prepared;
  UniqueFd nullDevice;
  ErrorPipe errorPipe;
};

// The order puts the PATH lookup first, so a missing program fails before /dev/null or the pipe is
// opened. On any failure, the descriptors already opened are closed by their owners.
Result<ChildResources> prepareChild(const Launcher& launcher) {
  Result<PreparedExec> prepared = prepareExec(launcher);
  if (!prepared) return prepared.error();
  Result<UniqueFd> nullDevice = openNullDevice();
  if (!nullDevice) return nullDevice.error();
  Result<ErrorPipe> errorPipe = openErrorPipe();
  if (!errorPipe) return errorPipe.error();
  return ChildResources{std::move(*prepared), std::move(*nullDevice), std::move(*errorPipe)};
}

}  // namespace

std::string errorText(int errorNumber) {
  // Sized for the text that strerror_r may copy into it.
  char buffer[256];
  // The GNU strerror_r returns a pointer to the text, which may or may not
  // be the buffer.
  const std::string description = ::strerror_r(errorNumber, buffer, sizeof buffer);
  return description + " (os error " + std::to_string(errorNumber) + ")";
}

Result<std::string> findOnPath(std::string_view program) {
  // An empty name is treated as ENOENT without looking at the file system.
  if (program.empty()) return Error{errorText(ENOENT)};
  bool sawNonExecutable = false;
  // With a slash, the name is checked in place and PATH is not searched.
  if (program.find('/') != std::string_view::npos) {
    const std::string path(program);
    if (isExecutableFile(path, sawNonExecutable)) return path;
    return Error{errorText(sawNonExecutable ? EACCES : ENOENT)};
  }
  const std::string directories = searchPath();
  size_t start = 0;
  // For PATH "/a::/b" and program "x", the candidates are "/a/x", then "./x", then "/b/x". The
  // first executable match wins.
  while (true) {
    const size_t end = directories.find(':', start);
    // When end is npos, substr takes the rest of the string, so the last entry is searched before
    // the loop stops.
    std::string directory = directories.substr(start, end - start);
    // An empty entry means the working directory, as for execvp.
    const std::string candidate = (directory.empty() ? std::string(".") : directory) + "/" + std::string(program);
    if (isExecutableFile(candidate, sawNonExecutable)) return candidate;
    if (end == std::string::npos) break;
    start = end + 1;
  }
  // EACCES when any candidate was a non-executable regular file, and ENOENT otherwise, as execvp
  // reports.
  return Error{errorText(sawNonExecutable ? EACCES : ENOENT)};
}

Result<pid_t> startChild(const Launcher& launcher) {
  Result<ChildResources> resources = prepareChild(launcher);
  if (!resources) return resources.error();
  const pid_t child = ::fork();
  if (child < 0) return lastError();
  if (child == 0) {
    resetSignals();
    execLauncher(resources->prepared, resources->nullDevice.get(), resources->errorPipe.writeEnd.get());
  }
  // The parent's copy of the write end must be closed, or the read below would never see
  // end-of-file after a successful exec.
  resources->errorPipe.writeEnd.reset();
  if (const int childError = readChildError(resources->errorPipe.readEnd.get())) {
    int ignored;
    // The child has already exited with 127 after reporting its error, so it is reaped here and
    // leaves no zombie.
    waitIgnoringInterrupts(child, ignored);
    return Error{errorText(childError)};
  }
  return child;
}

Result<int> waitForChild(pid_t child) {
  int status = 0;
  if (waitIgnoringInterrupts(child, status) < 0) return lastError();
  return status;
}

Result<void> startDetached(const Launcher& launcher) {
  Result<ChildResources> resources = prepareChild(launcher);
  if (!resources) return resources.error();
  const pid_t intermediate = ::fork();
  if (intermediate < 0) return lastError();
  if (intermediate == 0) {
    resetSignals();
    detachAndExec(resources->prepared, resources->nullDevice.get(), resources->errorPipe.writeEnd.get());
  }
  resources->errorPipe.writeEnd.reset();
  int ignored;
  // The intermediate is reaped first. The read that follows then blocks until the grandchild
  // either execs, which closes the pipe, or reports an error.
  waitIgnoringInterrupts(intermediate, ignored);
  if (const int childError = readChildError(resources->errorPipe.readEnd.get())) {
    return Error{errorText(childError)};
  }
  return success();
}

std::string describeWaitStatus(int waitStatus) {
  if (WIFEXITED(waitStatus)) return "exit status " + std::to_string(WEXITSTATUS(waitStatus));
  if (WIFSIGNALED(waitStatus)) return "signal " + std::to_string(WTERMSIG(waitStatus));
  // Any status that is neither an exit nor a termination by signal is shown as its raw number.
  return "wait status " + std::to_string(waitStatus);
}

}  // namespace lockvale::opener
