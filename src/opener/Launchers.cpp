/*
 * Builds the launcher list and command line, and decides through file probes whether the process
 * runs under WSL or in a container. ProbeFiles supplies read and exists functions; the real ones
 * read whole files and check paths without throwing. PlatformProbes holds two CachedProbe values,
 * each computed once through std::call_once, and the WSL one consults the container one so both
 * answers agree. A function-local static instance serves runningInContainer and runningUnderWsl.
 */
#include "opener/Launchers.h"

#include <filesystem>
#include <fstream>
#include <sstream>

namespace lockvale::opener {

std::vector<Launcher> buildLauncherList(std::string_view address, bool underWsl) {
  const std::string target(address);
  std::vector<Launcher> launchers;
  if (underWsl) launchers.push_back({"wslview", {target}});
  launchers.push_back({"xdg-open", {target}});
  launchers.push_back({"gio", {"open", target}});
  launchers.push_back({"gnome-open", {target}});
  launchers.push_back({"kde-open", {target}});
  return launchers;
}

std::string commandLine(const Launcher& launcher) {
  std::string line = launcher.program;
  for (const std::string& argument : launcher.arguments) {
    line += ' ';
    line += argument;
  }
  return line;
}

// --- The probes ---
namespace {

std::optional<std::string> readWholeFile(const std::string& path) {
  std::ifstream stream(path, std::ios::binary);
  // A file that cannot be opened gives nullopt, as does a read error below, and fileMentions
  // treats that as no mention.
  if (!stream) return std::nullopt;
  std::ostringstream text;
  text << stream.rdbuf();
  if (stream.bad()) return std::nullopt;
  return text.str();
}

bool pathExists(const std::string& path) {
  std::error_code ignored;
  // The error_code overload makes a permission or lookup error read as false instead of throwing.
  return std::filesystem::exists(path, ignored);
}

// A-Z only, whatever the locale: std::tolower follows the locale that GTK
// takes from the environment, where 'I' may lower to a dotless i.
std::string toLowerAscii(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

bool fileMentions(const ProbeFiles& files, const std::string& path, bool ignoreCase, const std::string& word) {
  const std::optional<std::string> text = files.readFile(path);
  if (!text) return false;
  // Only the file text is lowered, so the word must be passed in lowercase, as "microsoft" is.
  const std::string haystack = ignoreCase ? toLowerAscii(*text) : *text;
  return haystack.find(word) != std::string::npos;
}

}  // namespace

ProbeFiles systemProbeFiles() { return ProbeFiles{readWholeFile, pathExists}; }

bool kernelMentionsMicrosoft(const ProbeFiles& files) {
  return fileMentions(files, "/proc/sys/kernel/osrelease", true, "microsoft") ||
         fileMentions(files, "/proc/version", true, "microsoft");
}

bool detectContainer(const ProbeFiles& files) {
  return files.exists("/.dockerenv") || fileMentions(files, "/proc/self/cgroup", false, "docker");
}

bool CachedProbe::value() {
  std::call_once(once_, [this] { value_ = compute_(); });
  return value_;
}

PlatformProbes::PlatformProbes(ProbeFiles files)
    : files_(std::move(files)),
      container_([this] { return detectContainer(files_); }),
      wsl_([this] { return kernelMentionsMicrosoft(files_) && !inContainer(); }) {}

namespace {
PlatformProbes& systemProbes() {
  // A function-local static, built once on the first call; the language makes that initialisation
  // thread-safe.
  static PlatformProbes probes(systemProbeFiles());
  return probes;
}
}  // namespace

bool runningInContainer() { return systemProbes().inContainer(); }
bool runningUnderWsl() { return systemProbes().underWsl(); }

}  // namespace lockvale::opener
