#include "opener/PlatformProbes.h"

#include <filesystem>
#include <fstream>
#include <sstream>

namespace lockvale::opener {
namespace {

std::optional<std::string> readWholeFile(const std::string& path) {
  std::ifstream stream(path, std::ios::binary);
  if (!stream) return std::nullopt;
  std::ostringstream text;
  text << stream.rdbuf();
  if (stream.bad()) return std::nullopt;
  return text.str();
}

bool pathExists(const std::string& path) {
  std::error_code ignored;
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

bool fileMentions(const ProbeFiles& files, const std::string& path, bool ignoreCase,
                  const std::string& word) {
  const std::optional<std::string> text = files.readFile(path);
  if (!text) return false;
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
  return files.exists("/.dockerenv") ||
         fileMentions(files, "/proc/self/cgroup", false, "docker");
}

bool detectWsl(const ProbeFiles& files) {
  return kernelMentionsMicrosoft(files) && !detectContainer(files);
}

bool CachedProbe::value() {
  std::call_once(once_, [this] { value_ = compute_(); });
  return value_;
}

bool runningInContainer() {
  static CachedProbe probe([] { return detectContainer(systemProbeFiles()); });
  return probe.value();
}

bool runningUnderWsl() {
  // The container test goes through its own cache so both answers stay
  // consistent for the whole run.
  static CachedProbe probe(
      [] { return kernelMentionsMicrosoft(systemProbeFiles()) && !runningInContainer(); });
  return probe.value();
}

}  // namespace lockvale::opener
