#pragma once
// The desktop launcher programs that can hand an address to the user's
// default handler, in the order they are tried, and the probes that decide
// whether wslview heads them: whether the program runs under the Windows
// Subsystem for Linux, and whether inside a container. Pure, given how the
// probes see the file system.

#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace lockvale::opener {

// One program to start: looked up on PATH, given exactly these arguments
// (no shell is involved, so nothing in them is interpreted).
struct Launcher {
  std::string program;
  std::vector<std::string> arguments;

  bool operator==(const Launcher&) const = default;
};

// wslview (only under WSL, where it reaches the Windows handlers), then the
// freedesktop, GIO, GNOME and KDE launchers. Built per request, so a launcher
// installed while the program runs is found next time.
std::vector<Launcher> buildLauncherList(std::string_view address, bool underWsl);

// The launcher as one line of text: the program and its arguments separated
// by spaces. Only used inside failure texts.
std::string commandLine(const Launcher& launcher);

// --- The probes ---

// How the probes see the file system. Injected so that WSL kernels and
// container markers can be simulated; an unreadable file is std::nullopt.
struct ProbeFiles {
  std::function<std::optional<std::string>(const std::string& path)> readFile;
  std::function<bool(const std::string& path)> exists;
};

// The real file system.
ProbeFiles systemProbeFiles();

// The kernel release or version text mentions Microsoft, in any letter case.
bool kernelMentionsMicrosoft(const ProbeFiles& files);
// "/.dockerenv" exists or "/proc/self/cgroup" mentions "docker".
bool detectContainer(const ProbeFiles& files);

// A truth value computed on first use and kept for the rest of the run.
// Concurrent first users wait for the one computation.
class CachedProbe {
 public:
  explicit CachedProbe(std::function<bool()> compute) : compute_(std::move(compute)) {}
  bool value();

 private:
  std::function<bool()> compute_;
  std::once_flag once_;
  bool value_ = false;
};

// The two probes over one view of the files, each computed on first use and
// kept. The process-wide probes below are one of these over the real files.
class PlatformProbes {
 public:
  explicit PlatformProbes(ProbeFiles files);

  bool inContainer() { return container_.value(); }
  // A WSL kernel, unless inside a container (where wslview cannot reach
  // Windows). The container is asked through its own cache, so both answers
  // stay consistent for the whole run.
  bool underWsl() { return wsl_.value(); }

 private:
  ProbeFiles files_;
  CachedProbe container_;
  CachedProbe wsl_;
};

// The process-wide probes over the real files, each computed once per run.
bool runningInContainer();
bool runningUnderWsl();

}  // namespace lockvale::opener
