/*
 * Tests ScreenLock and SleepGuard as pure state machines by feeding them reported events and
 * comparing the steps they return, in order, with the expected ones.
 */
#include "session/SessionState.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lockvale::session {
namespace {

using Steps = std::vector<SleepStep>;
// Short aliases so that each expected Steps list reads as the sequence carryOut would perform.
constexpr auto Take = SleepStep::TakeInhibitor;
constexpr auto Release = SleepStep::ReleaseInhibitor;
constexpr auto Suspending = SleepStep::OfferSuspending;
constexpr auto Resumed = SleepStep::OfferResumed;

// Each case starts a fresh ScreenLock, feeds its reports in order, and expects one slot per
// report, nullopt where the state did not change.
TEST(ScreenLock, AnnouncesEachChangeOnceWhateverTheSourcesRepeat) {
  struct Case {
    const char* name;
    std::vector<bool> reports;
    std::vector<std::optional<LockChange>> announced;
  };
  const auto L = LockChange::Locked;
  const auto U = LockChange::Unlocked;
  const std::vector<Case> cases = {
      {"lock then unlock", {true, false}, {L, U}},
      // logind's Lock, then the screensaver saying it is active.
      {"two sources for one lock", {true, true, false, false}, {L, std::nullopt, U, std::nullopt}},
      {"a screensaver that was never active goes inactive", {false}, {std::nullopt}},
      {"locked again after an unlock", {true, false, true}, {L, U, L}},
  };
  for (const Case& c : cases) {
    ScreenLock lock;
    std::vector<std::optional<LockChange>> announced;
    for (bool locked : c.reports) announced.push_back(lock.report(locked));
    EXPECT_EQ(announced, c.announced) << c.name;
  }
}

// Example: (false,true) holds nothing, (true,true) gives Take, and (false,true) gives Release; the
// last (false,false) finds nothing held.
TEST(SleepGuard, HoldsTheInhibitorOnlyWhileAPageIsRegisteredForSuspending) {
  SleepGuard guard;
  EXPECT_EQ(guard.registrationsChanged(false, true), Steps{});
  EXPECT_EQ(guard.registrationsChanged(true, true), Steps{Take});
  EXPECT_TRUE(guard.holdsInhibitor());
  // A second registration takes no second inhibitor.
  EXPECT_EQ(guard.registrationsChanged(true, true), Steps{});
  EXPECT_EQ(guard.registrationsChanged(false, true), Steps{Release});
  EXPECT_FALSE(guard.holdsInhibitor());
  EXPECT_EQ(guard.registrationsChanged(false, false), Steps{});
}

// Traces a full sleep: Take, Suspending with the inhibitor still held, Release on the first answer
// only, and on resume Resumed before Take because resumedRegistered_ is true.
TEST(SleepGuard, ReleasesAfterTheAnswerAndTakesANewOneAfterTheResume) {
  SleepGuard guard;
  ASSERT_EQ(guard.registrationsChanged(true, true), Steps{Take});
  EXPECT_EQ(guard.prepareForSleep(true), Steps{Suspending});
  // Still held until the pages have answered: that is the sleep's delay.
  EXPECT_TRUE(guard.holdsInhibitor());
  EXPECT_EQ(guard.suspendingAnswered(), Steps{Release});
  EXPECT_EQ(guard.suspendingAnswered(), Steps{});
  EXPECT_EQ(guard.prepareForSleep(false), (Steps{Resumed, Take}));
  EXPECT_TRUE(guard.holdsInhibitor());
}

TEST(SleepGuard, RepeatedAnnouncementsChangeNothing) {
  SleepGuard guard;
  ASSERT_EQ(guard.registrationsChanged(true, true), Steps{Take});
  ASSERT_EQ(guard.prepareForSleep(true), Steps{Suspending});
  // prepareForSleep compares with sleeping_ first, so a repeated value returns no steps.
  EXPECT_EQ(guard.prepareForSleep(true), Steps{});
  ASSERT_EQ(guard.suspendingAnswered(), Steps{Release});
  ASSERT_EQ(guard.prepareForSleep(false), (Steps{Resumed, Take}));
  EXPECT_EQ(guard.prepareForSleep(false), Steps{});
  // A resume without a sleep before it (the program started in between) offers nothing.
  SleepGuard fresh;
  EXPECT_EQ(fresh.prepareForSleep(false), Steps{});
}

// With no suspending registration the sleep yields no steps, and an answer with no offer out is
// ignored.
TEST(SleepGuard, WithoutRegisteredPagesSleepPassesUntouched) {
  SleepGuard guard;
  EXPECT_EQ(guard.prepareForSleep(true), Steps{});
  EXPECT_EQ(guard.suspendingAnswered(), Steps{});
  EXPECT_EQ(guard.prepareForSleep(false), Steps{});
  EXPECT_FALSE(guard.holdsInhibitor());
}

// After the page leaves, suspendingRegistered_ is false, so prepareForSleep(true) goes to release,
// which finds nothing held.
TEST(SleepGuard, APageThatLeftBeforeTheSleepIsNotWaitedFor) {
  SleepGuard guard;
  ASSERT_EQ(guard.registrationsChanged(true, false), Steps{Take});
  ASSERT_EQ(guard.registrationsChanged(false, false), Steps{Release});
  EXPECT_EQ(guard.prepareForSleep(true), Steps{});
}

// takeIfWanted refuses while sleeping_ is true; the resume clears it, and the registration made
// during the sleep then yields Take.
TEST(SleepGuard, ARegistrationDuringTheSleepWaitsForTheResume) {
  SleepGuard guard;
  ASSERT_EQ(guard.prepareForSleep(true), Steps{});
  // Taking it now would only hold the sleep back further.
  EXPECT_EQ(guard.registrationsChanged(true, false), Steps{});
  EXPECT_EQ(guard.prepareForSleep(false), Steps{Take});
}

TEST(SleepGuard, AnUnansweredOfferEndsWithTheResume) {
  SleepGuard guard;
  ASSERT_EQ(guard.registrationsChanged(true, true), Steps{Take});
  ASSERT_EQ(guard.prepareForSleep(true), Steps{Suspending});
  // The page unregistered while the offer was out: the answer still releases.
  EXPECT_EQ(guard.registrationsChanged(false, true), Steps{});
  EXPECT_TRUE(guard.holdsInhibitor());
  // The resume clears offering_ and releases; no Take follows because suspending is no longer
  // registered, so the late answer finds no offer.
  EXPECT_EQ(guard.prepareForSleep(false), (Steps{Release, Resumed}));
  EXPECT_EQ(guard.suspendingAnswered(), Steps{});
  EXPECT_FALSE(guard.holdsInhibitor());
}

}  // namespace
}  // namespace lockvale::session
