/*
 * Decides once per process whether pages are painted in software: only when no render node is
 * readable and writable and the user has not forced compositing. Only then does it set the
 * engine's and GTK's switches, and only those the user left unset.
 */
#include "webview/SoftwarePainting.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "base/ChildEnvironment.h"

namespace lockvale::webview {
namespace {

bool isRenderNodeName(std::string_view name) {
  constexpr std::string_view prefix = "renderD";
  // At least one digit must follow the prefix: "renderD" alone and "renderD12a" both fail.
  if (name.size() <= prefix.size() || name.substr(0, prefix.size()) != prefix) return false;
  for (char c : name.substr(prefix.size())) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

}  // namespace

bool hasUsableRenderNode(const std::string& deviceDirectory) {
  std::error_code error;
  // A missing or unreadable directory sets error and gives an empty range, so the answer is false.
  for (const auto& entry : std::filesystem::directory_iterator(deviceDirectory, error)) {
    const std::string path = entry.path().string();
    if (isRenderNodeName(entry.path().filename().string()) && access(path.c_str(), R_OK | W_OK) == 0) {
      return true;
    }
  }
  return false;
}

bool chooseSoftwarePainting(bool usableRenderNode, bool compositingForcedByUser) {
  return !usableRenderNode && !compositingForcedByUser;
}

bool paintsInSoftware() {
  // Function-local static: it is worked out on the first call, and later calls and preparePainting
  // reuse it.
  static const bool software = chooseSoftwarePainting(hasUsableRenderNode(kGpuDeviceDirectory),
                                                      std::getenv(kForceCompositingVariable) != nullptr);
  return software;
}

namespace {

void setUnlessTheUserHas(const char* name, const char* value) {
  if (std::getenv(name) == nullptr) setForThisProcessOnly(name, value);
}

}  // namespace

void preparePainting() {
  if (!paintsInSoftware()) return;
  setUnlessTheUserHas(kDisableCompositingVariable, "1");
  setUnlessTheUserHas(kGdkGlVariable, kGdkGlDisabled);
}

}  // namespace lockvale::webview
