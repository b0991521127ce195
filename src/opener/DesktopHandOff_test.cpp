#include "opener/DesktopHandOff.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "opener/StubLaunchers_test.h"

namespace lockvale::opener {
namespace {

using test_support::StubKind;
using test_support::StubLaunchers;

// The caller gets control back while the launcher is still running: a hung
// launcher cannot freeze the GUI thread that refused the navigation. The
// launch itself is the waited one, through the launcher list.
TEST_F(StubLaunchers, HandOffReturnsWhileTheLauncherRuns) {
  install({"xdg-open", StubKind::WaitsForRelease});
  install({"gio"});

  handOffToDesktop("https://elsewhere.test/a?b=c");
  // The stub only ends after release(), which comes after the call returned.
  EXPECT_FALSE(finished("xdg-open"));

  ASSERT_TRUE(waitUntilRan("xdg-open"));
  EXPECT_EQ(runOf("xdg-open").arguments, std::vector<std::string>{"https://elsewhere.test/a?b=c"});
  EXPECT_TRUE(runOf("xdg-open").stdioOnNullDevice);
  release("xdg-open");
  ASSERT_TRUE(waitUntilFinished("xdg-open"));
  EXPECT_FALSE(ran("gio"));
}

// A failing launch is dropped: nothing reaches the caller, and every
// hand-off launches again.
TEST_F(StubLaunchers, EveryHandOffLaunchesDespiteEarlierFailures) {
  install({"xdg-open", StubKind::Exits, 1});
  for (const std::string address : {"https://elsewhere.test/first", "mailto:a@elsewhere.test"}) {
    forget("xdg-open");
    handOffToDesktop(address);
    ASSERT_TRUE(waitUntilRan("xdg-open")) << address;
    EXPECT_EQ(runOf("xdg-open").arguments, std::vector<std::string>{address});
  }
}

}  // namespace
}  // namespace lockvale::opener
