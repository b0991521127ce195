/*
 * Checks two things: the delay switch counts only when automation is exactly "true", and malformed
 * or too-large values keep the default. Also checks that the plan releases once per lasting hiding
 * and never once the view is shown again.
 */
#include "mainwindow/HiddenReleasePlan.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>

#include "testsupport/FakeEnvironment.h"

namespace lockvale::mainwindow {
namespace {

using std::chrono::milliseconds;

Environment environmentWith(std::optional<std::string> automation, std::optional<std::string> delay) {
  std::map<std::string, std::string> variables;
  if (automation) variables["LOCKVALE_AUTOMATION"] = *automation;
  if (delay) variables["LOCKVALE_TEST_HIDDEN_RELEASE_DELAY_MS"] = *delay;
  return testsupport::fakeEnvironment(variables);
}

TEST(HiddenReleaseDelay, TheTestSwitchCountsOnlyUnderAutomation) {
  EXPECT_EQ(hiddenReleaseDelay(environmentWith("true", "250")), milliseconds(250));
  EXPECT_EQ(hiddenReleaseDelay(environmentWith("true", "0")), milliseconds(0));
  // 86400000 ms is kLongestHiddenReleaseDelay, one day, the largest value accepted.
  EXPECT_EQ(hiddenReleaseDelay(environmentWith("true", "86400000")), milliseconds(86400000));

  // A user's environment cannot change the program's timing.
  for (std::optional<std::string> automation : {std::optional<std::string>(), std::optional<std::string>("TRUE"),
                                                std::optional<std::string>("1"), std::optional<std::string>("")}) {
    // Only the exact text "true" turns automation on. Unset, other case, "1" and empty all leave
    // the default.
    EXPECT_EQ(hiddenReleaseDelay(environmentWith(automation, "250")), kHiddenReleaseDelay)
        << "LOCKVALE_AUTOMATION=" << automation.value_or("(unset)");
  }
  EXPECT_EQ(hiddenReleaseDelay(environmentWith("true", std::nullopt)), kHiddenReleaseDelay);
}

TEST(HiddenReleaseDelay, MalformedValuesKeepTheDefault) {
  for (const char* value :
       {"", "-5", "+5", " 5", "5 ", "5s", "0x10", "1e3", "3.5", "86400001", "999999999", "99999999999999999999"}) {
    EXPECT_EQ(hiddenReleaseDelay(environmentWith("true", value)), kHiddenReleaseDelay) << '"' << value << '"';
  }
}

TEST(HiddenReleasePlan, ReleasesOnceAfterEachHidingThatLasts) {
  HiddenReleasePlan plan(milliseconds(500));
  EXPECT_FALSE(plan.delayElapsed()) << "never hidden";

  EXPECT_EQ(plan.hidden(), milliseconds(500));
  EXPECT_EQ(plan.hidden(), std::nullopt) << "a second report keeps the running wait";
  EXPECT_TRUE(plan.delayElapsed());
  EXPECT_FALSE(plan.delayElapsed()) << "one release per hiding";

  plan.shown();
  EXPECT_EQ(plan.hidden(), milliseconds(500)) << "hidden again: a new wait";
  EXPECT_TRUE(plan.delayElapsed());
}

TEST(HiddenReleasePlan, ShowingBeforeTheDelayCancelsTheRelease) {
  HiddenReleasePlan plan(milliseconds(500));
  ASSERT_TRUE(plan.hidden());
  plan.shown();
  // shown set the state back to Shown, so the stale timer finds no wait.
  EXPECT_FALSE(plan.delayElapsed()) << "a timer that fires after Show releases nothing";

  // Shown and hidden again before the old timer fired: only the new wait counts.
  ASSERT_TRUE(plan.hidden());
  EXPECT_TRUE(plan.delayElapsed());
}

}  // namespace
}  // namespace lockvale::mainwindow
