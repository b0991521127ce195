#pragma once
// Test support: stub launcher programs in a temporary directory that is the
// whole PATH. Each stub records its arguments (NUL-separated), whether its
// standard streams are the null device, and its /proc stat line, then
// writes a ".done" marker last.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "testsupport/ScopedVariable.h"
#include "testsupport/TemporaryDirectory.h"

namespace lockvale::opener::test_support {

namespace fs = std::filesystem;

enum class StubKind {
  Exits,            // records its run, then exits with the given code
  KilledBySignal,   // records its run, then kills itself with SIGKILL
  NotExecutable,    // a script without execute permission
  BadInterpreter,   // executable, but exec fails: its interpreter is missing
  WaitsForRelease,  // records its run, then stays until release() is called
};

struct Stub {
  std::string name;
  StubKind kind = StubKind::Exits;
  int exitCode = 0;
};

// What a stub saw when it ran.
struct StubRun {
  std::vector<std::string> arguments;
  bool stdioOnNullDevice = false;
  pid_t pid = 0;
  pid_t parent = 0;
  pid_t session = 0;
};

class StubLaunchers : public ::testing::Test {
 protected:
  void install(const Stub& stub) {
    const fs::path file = dir_ / stub.name;
    std::ofstream script(file);
    if (stub.kind == StubKind::BadInterpreter) {
      script << "#!/nonexistent/interpreter\n";
    } else {
      const std::string base = (dir_ / stub.name).string();
      script << "#!/bin/sh\n"
             << "read -r stat < /proc/$$/stat\n"
             << "printf '%s\\n' \"$stat\" > '" << base << ".stat'\n"
             << "if [ /proc/self/fd/0 -ef /dev/null ] && [ /proc/self/fd/1 -ef /dev/null ] &&"
             << " [ /proc/self/fd/2 -ef /dev/null ]; then : > '" << base << ".stdio'; fi\n"
             << "printf '%s\\0' \"$@\" > '" << base << ".args'\n"
             << ": > '" << base << ".done'\n";
      if (stub.kind == StubKind::KilledBySignal) script << "kill -9 $$\n";
      if (stub.kind == StubKind::WaitsForRelease) {
        // Bounded, and ends early when the fixture's directory is gone.
        script << "i=0; while [ $i -lt 1000 ] && [ -d '" << dir_.string() << "' ] && [ ! -e '" << base
               << ".release' ]; do /bin/sleep 0.02; i=$((i+1)); done\n"
               << ": > '" << base << ".finished'\n";
      }
      script << "exit " << stub.exitCode << "\n";
    }
    script.close();
    fs::permissions(file, stub.kind == StubKind::NotExecutable ? fs::perms(0644) : fs::perms(0755));
  }

  void installAll(const std::vector<Stub>& stubs) {
    for (const Stub& stub : stubs) install(stub);
  }

  void release(const std::string& name) const { std::ofstream(dir_ / (name + ".release")); }

  // Clears what a stub recorded, so that its next run can be told apart.
  void forget(const std::string& name) const {
    for (const char* suffix : {".done", ".args", ".stat", ".stdio", ".finished"}) {
      fs::remove(dir_ / (name + suffix));
    }
  }

  bool ran(const std::string& name) const { return fs::exists(dir_ / (name + ".done")); }
  bool finished(const std::string& name) const { return fs::exists(dir_ / (name + ".finished")); }

  // Bounded wait for a detached stub, which runs on after the call returns.
  bool waitUntilRan(const std::string& name) const {
    return waitFor([&] { return ran(name); });
  }
  bool waitUntilFinished(const std::string& name) const {
    return waitFor([&] { return finished(name); });
  }

  template <typename Condition>
  static bool waitFor(Condition condition) {
    for (int attempt = 0; attempt < 1000 && !condition(); ++attempt) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return condition();
  }

  StubRun runOf(const std::string& name) const {
    StubRun run;
    std::ifstream argsFile(dir_ / (name + ".args"), std::ios::binary);
    std::string argument;
    while (std::getline(argsFile, argument, '\0')) run.arguments.push_back(argument);
    run.stdioOnNullDevice = fs::exists(dir_ / (name + ".stdio"));
    std::ifstream statFile(dir_ / (name + ".stat"));
    std::string stat;
    std::getline(statFile, stat);
    run.pid = std::atoi(stat.c_str());
    // After "pid (comm)" come: state, parent pid, process group, session.
    std::istringstream rest(stat.substr(stat.rfind(')') + 1));
    std::string state;
    pid_t group = 0;
    rest >> state >> run.parent >> group >> run.session;
    return run;
  }

  testsupport::TemporaryDirectory scratch_{"lv-opener"};
  const fs::path dir_ = scratch_.path();
  // Declared after the directory, so PATH is put back before the directory goes.
  testsupport::ScopedVariable path_{"PATH", dir_.string()};
};

}  // namespace lockvale::opener::test_support
