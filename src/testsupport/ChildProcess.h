#pragma once
// Runs a check in a child process of its own, for checks that change the
// process for good (its environment, its user, what a library decided once)
// or that must run as another user.

#include <sys/wait.h>
#include <unistd.h>

namespace lockvale::testsupport {

// Runs `body` in a forked child and returns the child's exit status, which is
// what `body` returned; -1 when the child did not exit normally.
template <typename Body>
int exitStatusInChild(Body body) {
  const pid_t child = fork();
  if (child == 0) _exit(body());
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// 0 when `check` held in a child process, 1 when it did not.
template <typename Check>
int checkInChild(Check check) {
  return exitStatusInChild([&] { return check() ? 0 : 1; });
}

}  // namespace lockvale::testsupport
