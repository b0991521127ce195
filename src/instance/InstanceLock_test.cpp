/*
 * Tests the lock in a fresh temporary directory per test. The tests cover exclusion between two
 * opens, and release through move, reset and assignment. They also check the 0600 file mode,
 * refusal of a symbolic link, a missing directory, and that a spawned child does not keep the
 * lock.
 */
#include "instance/InstanceLock.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "testsupport/TemporaryDirectory.h"

extern char** environ;

namespace lockvale::instance {
namespace {

using State = InstanceLock::State;

class InstanceLockTest : public testing::Test {
 protected:
  std::string lockPath() const { return directory_ + "/" + kLockFileName; }

  testsupport::TemporaryDirectory scratch_{"lv-instance"};
  const std::string directory_ = scratch_.string();
};

// flock belongs to the open file, so two opens in one process exclude each
// other just as two processes do.
TEST_F(InstanceLockTest, OneHolderAtATimeAndFreeAgainOnceReleased) {
  // Held in an optional so the holder can be released early with reset().
  std::optional<InstanceLock> first = InstanceLock::tryAcquire(directory_);
  ASSERT_EQ(first->state(), State::Held) << first->error();
  EXPECT_EQ(InstanceLock::tryAcquire(directory_).state(), State::Busy);

  InstanceLock moved = std::move(*first);
  first.reset();
  EXPECT_EQ(InstanceLock::tryAcquire(directory_).state(), State::Busy) << "the moved-to lock still holds";

  moved = InstanceLock::tryAcquire(directory_);  // assigning releases the old hold first
  EXPECT_EQ(moved.state(), State::Busy);
  // The right-hand acquire ran while moved still held the lock, so it is Busy. The assignment then
  // closed the held descriptor, so the lock is free here.
  EXPECT_EQ(InstanceLock::tryAcquire(directory_).state(), State::Held);
}

TEST_F(InstanceLockTest, LockFileIsPrivateToTheUser) {
  // A zero umask makes the checked mode exactly the one given to open, not one narrowed by the
  // umask.
  mode_t saved = umask(0);
  InstanceLock lock = InstanceLock::tryAcquire(directory_);
  umask(saved);
  ASSERT_EQ(lock.state(), State::Held);
  struct stat info {};
  ASSERT_EQ(stat(lockPath().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0600u);
}

TEST_F(InstanceLockTest, SymbolicLinkInPlaceOfTheLockFileIsRefused) {
  const std::string target = directory_ + "/elsewhere";
  ASSERT_EQ(symlink(target.c_str(), lockPath().c_str()), 0);
  InstanceLock lock = InstanceLock::tryAcquire(directory_);
  EXPECT_EQ(lock.state(), State::Unavailable);
  EXPECT_NE(lock.error().find(lockPath()), std::string::npos) << lock.error();
  // The link's target was never created, so open did not follow the link.
  EXPECT_FALSE(std::filesystem::exists(target));
}

TEST_F(InstanceLockTest, MissingDirectoryIsUnavailable) {
  // Open with O_CREAT fails when the parent directory does not exist.
  InstanceLock lock = InstanceLock::tryAcquire(directory_ + "/missing");
  EXPECT_EQ(lock.state(), State::Unavailable);
  EXPECT_FALSE(lock.error().empty());
}

// The web engine's helper processes outlive a Quit for a moment; had they
// inherited the descriptor, the lock would outlive the instance with them.
TEST_F(InstanceLockTest, ChildProcessesDoNotInheritTheLock) {
  std::optional<InstanceLock> lock = InstanceLock::tryAcquire(directory_);
  ASSERT_EQ(lock->state(), State::Held);
  char sleepProgram[] = "/bin/sleep";
  char seconds[] = "30";
  char* argv[] = {sleepProgram, seconds, nullptr};
  pid_t child = 0;
  // No file actions are given, so the child inherits every descriptor that lacks close-on-exec.
  ASSERT_EQ(posix_spawn(&child, sleepProgram, nullptr, nullptr, argv, environ), 0);

  lock.reset();
  // Held while sleep still runs shows the child has no copy of the locked descriptor.
  EXPECT_EQ(InstanceLock::tryAcquire(directory_).state(), State::Held);

  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
}

}  // namespace
}  // namespace lockvale::instance
