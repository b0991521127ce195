/*
 * Drives AcceptGate with fixed time points only, checking the connection cap, the pause after a
 * failed accept and how often failures are logged.
 */
#include "instance/AcceptGate.h"

#include <gtest/gtest.h>

namespace lockvale::instance {
namespace {

using namespace std::chrono_literals;
// One hour past the clock's epoch, so the default pausedUntil_ already lies in the past and
// subtracting milliseconds stays valid.
const AcceptGate::TimePoint kStart{std::chrono::hours(1)};

TEST(AcceptGate, ServesAFewConnectionsAtATime) {
  AcceptGate gate;
  for (std::size_t n = 0; n < AcceptGate::kMaxConnections; ++n) {
    ASSERT_TRUE(gate.mayAccept(kStart)) << n;
    gate.accepted();
  }
  EXPECT_FALSE(gate.mayAccept(kStart));
  EXPECT_FALSE(gate.mayAccept(kStart + 1h));  // only a close makes room, not time
  gate.closed();
  EXPECT_TRUE(gate.mayAccept(kStart));
  gate.accepted();
  EXPECT_FALSE(gate.mayAccept(kStart));
}

TEST(AcceptGate, AFailurePausesAcceptingForAMoment) {
  AcceptGate gate;
  EXPECT_TRUE(gate.acceptFailed(kStart));
  EXPECT_EQ(gate.resumeAt(), kStart + AcceptGate::kPauseAfterFailure);
  EXPECT_FALSE(gate.mayAccept(kStart));
  // The pause is half-open: one millisecond before resumeAt() is refused and resumeAt() itself is
  // allowed, because mayAccept compares with >=.
  EXPECT_FALSE(gate.mayAccept(kStart + AcceptGate::kPauseAfterFailure - 1ms));
  EXPECT_TRUE(gate.mayAccept(kStart + AcceptGate::kPauseAfterFailure));
}

TEST(AcceptGate, FailuresAreLoggedAtMostOnceASecond) {
  AcceptGate gate;
  // Failing again after each pause for three seconds: one line a second.
  int logged = 0;
  // Thirty failures, one every 100 ms from 0 to 2900 ms, fall in three one-second periods; the
  // test expects one logged line for each.
  for (auto at = 0ms; at < 3000ms; at += AcceptGate::kPauseAfterFailure) {
    if (gate.acceptFailed(kStart + at)) ++logged;
  }
  EXPECT_EQ(logged, 3);
  EXPECT_TRUE(gate.acceptFailed(kStart + 3000ms));
}

TEST(AcceptGate, AStrayCloseNeverUnderflows) {
  AcceptGate gate;
  gate.closed();
  EXPECT_EQ(gate.open(), 0u);
  gate.accepted();
  EXPECT_EQ(gate.open(), 1u);
}

}  // namespace
}  // namespace lockvale::instance
