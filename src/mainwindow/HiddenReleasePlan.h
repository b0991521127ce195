#pragma once
// When the window `main` has stayed hidden for a while, the program hands
// back memory that nothing needs off screen (see HiddenMemoryRelease). The
// wait keeps a quick close and Show from paying for it, and lets the engine
// drop its own drawing buffers first, so that the heap they leave is the one
// returned.
//
// Pure: the caller reports what the view did and keeps the timer.

#include <chrono>
#include <optional>

#include "base/Environment.h"

namespace lockvale::mainwindow {

inline constexpr std::chrono::milliseconds kHiddenReleaseDelay{30000};
// A test-only switch: the delay in milliseconds, digits only, honoured only
// when the automation switch is on; otherwise, or when malformed, the delay
// stays kHiddenReleaseDelay.
inline constexpr const char* kHiddenReleaseDelaySwitch = "LOCKVALE_TEST_HIDDEN_RELEASE_DELAY_MS";
inline constexpr std::chrono::milliseconds kLongestHiddenReleaseDelay{24 * 60 * 60 * 1000};

std::chrono::milliseconds hiddenReleaseDelay(const Environment& environment);

class HiddenReleasePlan {
 public:
  explicit HiddenReleasePlan(std::chrono::milliseconds delay) : delay_(delay) {}

  // The view left the screen: how long to wait before calling delayElapsed,
  // or nothing when a wait is already running (it keeps its start).
  std::optional<std::chrono::milliseconds> hidden();
  // The view is on screen again: a running wait is void.
  void shown();
  // The wait ran out: true when the view is still hidden and this hiding has
  // not released yet. Each hiding releases at most once.
  bool delayElapsed();

 private:
  enum class State { Shown, Waiting, Released };
  std::chrono::milliseconds delay_;
  State state_ = State::Shown;
};

}  // namespace lockvale::mainwindow
