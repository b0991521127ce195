/*
 * Checks loadIndicatorApi's two fatal paths in child processes, matching their exit status and
 * message. Also checks that it moves past a name that fails to load.
 */
#include "shell/indicator/IndicatorLibrary.h"

#include <gtest/gtest.h>

namespace lockvale::shell {
namespace {

class IndicatorLibraryDeathTest : public ::testing::Test {
 protected:
  // The threadsafe style runs each death test in a freshly executed copy of the test binary rather
  // than a forked copy of this process.
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(IndicatorLibraryDeathTest, NoLoadableLibraryStopsWithEveryLoaderErrorOnItsOwnLine) {
  const char* const names[] = {"liblv-missing-one.so.1", "liblv-missing-two.so.1", "liblv-missing-three.so",
                               "liblv-missing-four.so"};
  // The pattern expects the fixed heading, then one line per name in the order tried, each line
  // starting with that name.
  EXPECT_EXIT(loadIndicatorApi(names), ::testing::ExitedWithCode(101),
              "Failed to load ayatana-appindicator3 or appindicator3 dynamic library\n"
              "liblv-missing-one\\.so\\.1: [^\n]+\n"
              "liblv-missing-two\\.so\\.1: [^\n]+\n"
              "liblv-missing-three\\.so: [^\n]+\n"
              "liblv-missing-four\\.so: [^\n]+\n");
}

TEST_F(IndicatorLibraryDeathTest, LibraryWithoutTheIndicatorFunctionsStops) {
  // The C library loads fine but has none of the indicator's functions.
  const char* const names[] = {"liblv-missing-one.so.1", "libc.so.6"};
  // libc.so.6 loads, so the stop comes from the first function lookup, not from loading.
  EXPECT_EXIT(loadIndicatorApi(names), ::testing::ExitedWithCode(101),
              "Can't get the extern function\\. This shouldn't happen unless the linked "
              "library is wrong\\.");
}

TEST(IndicatorLibrary, TriesTheNamesInOrderInsteadOfGivingUpAtTheFirst) {
  // Runs against the installed indicator library, which the program needs
  // at run time anyway.
  const char* const names[] = {"liblv-missing-one.so.1", kIndicatorLibraryNames[0]};
  IndicatorApi api = loadIndicatorApi(names);
  EXPECT_NE(api.newIndicator, nullptr);
  EXPECT_NE(api.setStatus, nullptr);
  EXPECT_NE(api.setIconThemePath, nullptr);
  EXPECT_NE(api.setIconFull, nullptr);
  EXPECT_NE(api.setMenu, nullptr);
  EXPECT_NE(api.setLabel, nullptr);
  EXPECT_NE(api.setTitle, nullptr);
}

}  // namespace
}  // namespace lockvale::shell
