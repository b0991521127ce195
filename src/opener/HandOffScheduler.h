#pragma once
// Which refused navigations reach the desktop, and when their launchers run.
// Pure: the caller gives the time, carries out what it is told (start this
// launcher) and reports back what happened (it could not start, it started,
// it ended).
//
// A page can ask for hand-offs far faster than launchers start (a script or
// frames navigating in a loop), and a launcher may not return for a long
// time (xdg-open runs the browser in the foreground where no desktop-wide
// opener is running). So:
// - the same address again within 2 s is dropped;
// - without a user gesture, at most 5 hand-offs in 10 s;
// - with one, at most 6 in 10 s: a person clicking six links in a row gets
//   all six, while a page that hands off an address on every key typed into
//   it gets no more than that;
// - at most kMaxStarting launchers are starting at once. One that has not
//   ended after the grace period counts as started and frees its place: it is
//   only waited for in the background from then on. Beyond that number a
//   hand-off without a user gesture is dropped; one with a gesture waits its
//   turn, at most one grace period per launcher ahead of it;
// - the launchers of the list are tried in order until one starts; once one
//   has started, its outcome is the hand-off's and later ones are not tried;
// - after stop(), nothing starts any more.
//
// Whether a hand-off comes with the user's gesture is UserGestureBudget's
// answer, first below.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/RateLimit.h"
#include "opener/Launchers.h"

namespace lockvale::opener {

// A user gesture admits one hand-off, as a browser's pop-up blocker lets one
// click open one window. The engine flags every navigation that starts while
// a page handles an input event as a user gesture, so one click could flag
// any number of them (forty frames added by one click handler). What no page
// can touch is whether real input reached the view: a flagged hand-off counts
// as the user's only when a press arrived since the last one that counted.
// Once that one has been admitted, further flagged hand-offs before the next
// press are the same gesture used again and are dropped. A flagged hand-off
// with no press seen at all since the last one that counted (input that did
// not come through the view, such as an automation session's) is treated as
// a page's own hand-off.
// Pure: the caller reports the presses and the engine's flag.
enum class GestureClaim {
  None,    // a page's own hand-off: the no-gesture limits apply
  User,    // the user's: admitted as a gesture
  UsedUp,  // the gesture of the last press admitted a hand-off already
};

class UserGestureBudget {
 public:
  // A mouse button, key or touch press reached the view.
  void inputArrived() {
    inputPending_ = true;
    spent_ = false;
  }

  // Called for each hand-off with the engine's user-gesture flag.
  GestureClaim claim(bool engineFlaggedGesture) {
    if (!engineFlaggedGesture) return GestureClaim::None;
    if (inputPending_) {
      inputPending_ = false;
      spent_ = true;
      return GestureClaim::User;
    }
    return spent_ ? GestureClaim::UsedUp : GestureClaim::None;
  }

 private:
  bool inputPending_ = false;
  bool spent_ = false;
};

struct HandOffRequest {
  std::string address;
  // The user's own input caused it (judged by the caller, which knows the
  // input events): it may wait for a place, and has a rate limit of its own.
  bool userGesture = false;
};

enum class HandOffAdmission {
  Queued,               // it will be handed to the desktop
  Duplicate,            // the same address is waiting, or was handed off moments ago
  RateLimited,          // too many hand-offs without a user gesture lately
  GesturesRateLimited,  // too many hand-offs of user gestures lately
  Busy,                 // without a user gesture, while every launcher place is taken
  Stopped,              // the program is ending
};

using LaunchId = std::uint64_t;

// The caller is to start `launcher` now, for the hand-off `launch`, and to
// report the result with startFailed() or started().
struct LauncherStart {
  LaunchId launch = 0;
  std::string address;
  Launcher launcher;
  bool lastOfList = false;
};

enum class LaunchVerdict {
  TryNext,         // could not start: the next launcher of the list is due
  NoneStarted,     // no launcher of the list could start: the hand-off failed
  Succeeded,       // ended with status 0 within the grace period
  Failed,          // ended otherwise within the grace period
  SucceededLater,  // ended with status 0 after it had counted as started
  FailedLater,     // ended otherwise after it had counted as started
  Unknown,         // not a launch this scheduler knows
};

class HandOffScheduler {
 public:
  using TimePoint = RateLimit::TimePoint;
  using Duration = RateLimit::Duration;
  using LauncherListFor = std::function<std::vector<Launcher>(const std::string& address)>;

  static constexpr std::chrono::seconds kDuplicateWindow{2};
  static constexpr std::size_t kNonGestureLimit = 5;
  static constexpr std::chrono::seconds kNonGesturePeriod{10};
  static constexpr std::size_t kGestureLimit = 6;
  static constexpr std::chrono::seconds kGesturePeriod{10};
  // Long enough that a launcher which passes the address to a browser that
  // is already running (the usual case) has ended, so its failure is seen at
  // once; short enough that a click never waits long behind a launcher that
  // runs the browser in the foreground.
  static constexpr std::chrono::milliseconds kGracePeriod{1500};
  // Room for a person's quick clicks while launchers run browsers in the
  // foreground; few enough that a page's bursts stay small.
  static constexpr std::size_t kMaxStarting = 3;

  explicit HandOffScheduler(LauncherListFor launchers);

  HandOffAdmission offer(HandOffRequest request, TimePoint now);

  // What to start now, if anything: the next launcher of a hand-off whose
  // previous launcher could not start, else the next waiting hand-off when a
  // place is free (those with a user gesture first).
  std::optional<LauncherStart> nextStart(TimePoint now);
  // The launcher given by nextStart() could not be started.
  LaunchVerdict startFailed(LaunchId launch);
  // It runs; it is judged when it ends or at the grace deadline.
  void started(LaunchId launch, TimePoint now);
  // It ended, with status 0 (`succeeded`) or otherwise.
  LaunchVerdict ended(LaunchId launch, bool succeeded, TimePoint now);
  // Launches still running at their grace deadline, which now count as
  // started: their places are free again.
  std::vector<LaunchId> passGraceDeadlines(TimePoint now);
  // The earliest grace deadline of a running launch, if any.
  std::optional<TimePoint> nextDeadline() const;

  // Drops every waiting hand-off and every launcher still to be tried, and
  // refuses every later offer. Launchers already running go on and are still
  // reported through ended().
  void stop();

  std::size_t waiting() const { return queue_.size(); }
  std::size_t starting() const;

 private:
  enum class Phase {
    Walking,        // trying the launchers of the list in order
    InGrace,        // started, within its grace period
    CountedStarted  // started, past its grace period
  };
  struct Launch {
    std::string address;
    std::vector<Launcher> launchers;
    std::size_t next = 0;  // the launcher to try (Walking) or that runs
    Phase phase = Phase::Walking;
    TimePoint deadline{};
  };

  bool isDuplicate(const std::string& address, TimePoint now);
  std::optional<LauncherStart> startOf(LaunchId id, const Launch& launch) const;
  std::optional<LauncherStart> takeFromQueue(TimePoint now);

  LauncherListFor launchersFor_;
  std::deque<HandOffRequest> queue_;
  std::map<LaunchId, Launch> launches_;
  std::map<std::string, TimePoint> recentlyHandedOff_;
  RateLimit nonGestureLimit_{kNonGestureLimit, kNonGesturePeriod};
  RateLimit gestureLimit_{kGestureLimit, kGesturePeriod};
  LaunchId nextId_ = 1;
  bool stopped_ = false;
};

}  // namespace lockvale::opener
