/*
 * Checks that a variable set for this process only is visible through getenv but absent from the
 * started-program environment. Other variables pass through, including one whose name merely
 * begins with the same text.
 */
#include "base/ChildEnvironment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace lockvale {
namespace {

bool contains(const std::vector<std::string>& entries, const std::string& entry) {
  return std::find(entries.begin(), entries.end(), entry) != entries.end();
}

// This matches "NAME=" at position 0, so "LV_TEST_ENGINE_ONLY_LONGER=kept" does not count as
// having the name "LV_TEST_ENGINE_ONLY".
bool hasName(const std::vector<std::string>& entries, const std::string& name) {
  return std::any_of(entries.begin(), entries.end(),
                     [&](const std::string& entry) { return entry.rfind(name + "=", 0) == 0; });
}

TEST(ChildEnvironment, AVariableSetForThisProcessOnlyReachesItButNotTheProgramsItStarts) {
  ::setenv("LV_TEST_INHERITED", "kept", 1);
  ::setenv("LV_TEST_ENGINE_ONLY_LONGER", "kept", 1);  // a longer name with the same start
  setForThisProcessOnly("LV_TEST_ENGINE_ONLY", "1");

  ASSERT_NE(std::getenv("LV_TEST_ENGINE_ONLY"), nullptr);
  EXPECT_STREQ(std::getenv("LV_TEST_ENGINE_ONLY"), "1");
  const std::vector<std::string> started = environmentForStartedPrograms();
  EXPECT_FALSE(hasName(started, "LV_TEST_ENGINE_ONLY"));
  EXPECT_TRUE(contains(started, "LV_TEST_INHERITED=kept"));
  EXPECT_TRUE(contains(started, "LV_TEST_ENGINE_ONLY_LONGER=kept"));
  // This shows the list copies the whole inherited environment. It assumes the test runs with PATH
  // set.
  EXPECT_TRUE(hasName(started, "PATH"));

  // Set again with another value: still this process's only.
  setForThisProcessOnly("LV_TEST_ENGINE_ONLY", "2");
  EXPECT_STREQ(std::getenv("LV_TEST_ENGINE_ONLY"), "2");
  EXPECT_FALSE(hasName(environmentForStartedPrograms(), "LV_TEST_ENGINE_ONLY"));
}

}  // namespace
}  // namespace lockvale
