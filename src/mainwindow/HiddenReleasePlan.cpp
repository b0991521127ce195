/*
 * Picks the hidden-release delay and tracks one hiding at a time. The test switch counts only
 * under automation. hidden starts a wait, shown voids it, and delayElapsed grants one release per
 * hiding.
 */
#include "mainwindow/HiddenReleasePlan.h"

#include <string>

#include "webview/AutomationSwitch.h"

namespace lockvale::mainwindow {
namespace {

// Digits only, at most the longest delay; anything else is none.
std::optional<std::chrono::milliseconds> parseDelay(const std::string& text) {
  // Nine digits at most keeps the value below one billion, so it cannot overflow before the bound
  // check. A twenty-digit value is refused here.
  if (text.empty() || text.size() > 9) return std::nullopt;
  long long milliseconds = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    milliseconds = milliseconds * 10 + (c - '0');
  }
  if (milliseconds > kLongestHiddenReleaseDelay.count()) return std::nullopt;
  return std::chrono::milliseconds(milliseconds);
}

}  // namespace

std::chrono::milliseconds hiddenReleaseDelay(const Environment& environment) {
  if (!webview::automationSwitchOn(environment)) return kHiddenReleaseDelay;
  std::optional<std::string> value = environment.variable(kHiddenReleaseDelaySwitch);
  std::optional<std::chrono::milliseconds> delay = value ? parseDelay(*value) : std::nullopt;
  return delay.value_or(kHiddenReleaseDelay);
}

std::optional<std::chrono::milliseconds> HiddenReleasePlan::hidden() {
  if (state_ == State::Waiting) return std::nullopt;
  state_ = State::Waiting;
  return delay_;
}

void HiddenReleasePlan::shown() { state_ = State::Shown; }

bool HiddenReleasePlan::delayElapsed() {
  // From Shown or Released, a late timer releases nothing.
  if (state_ != State::Waiting) return false;
  state_ = State::Released;
  return true;
}

}  // namespace lockvale::mainwindow
