/*
 * Checks chooseWebSandbox exactly at the socket-length limit, with trailing slashes, and without
 * the build option. It also checks when a reason is given and what that reason says.
 */
#include "webview/WebSandbox.h"

#include <gtest/gtest.h>

#include <string>

namespace lockvale::webview {
namespace {

// A directory whose proxy socket path is exactly `socketLength` bytes long.
std::string runtimeDirectoryFor(std::size_t socketLength) {
  // With socketLength equal to kUnixSocketPathMax, the directory is the limit less the 28-byte
  // socket name, so the sum lands exactly on the limit. resize pads the "/r" start with 'x'.
  const std::size_t length = socketLength - kLongestProxySocketName.size();
  std::string directory = "/r";
  directory.resize(length, 'x');
  return directory;
}

TEST(WebSandbox, OnWhenBuiltWithItAndTheProxySocketsFit) {
  struct Case {
    const char* name;
    bool built;
    std::string runtimeDirectory;
    bool enabled;
  };
  // The case with "//" appended fits only because chooseWebSandbox strips trailing slashes before
  // it measures.
  const Case cases[] = {
      {"desktop session", true, "/run/user/1000", true},
      {"longest path that fits", true, runtimeDirectoryFor(kUnixSocketPathMax), true},
      {"one byte too long", true, runtimeDirectoryFor(kUnixSocketPathMax + 1), false},
      {"trailing slashes do not count", true, runtimeDirectoryFor(kUnixSocketPathMax) + "//", true},
      {"built without it", false, "/run/user/1000", false},
  };
  for (const auto& c : cases) {
    const WebSandboxChoice choice = chooseWebSandbox(c.built, c.runtimeDirectory);
    EXPECT_EQ(choice.enabled, c.enabled) << c.name;
  }
}

TEST(WebSandbox, SaysWhyItStaysOffOnlyWhenTheBuildAskedForIt) {
  const std::string tooLong = runtimeDirectoryFor(kUnixSocketPathMax + 1);
  const WebSandboxChoice withheld = chooseWebSandbox(true, tooLong);
  ASSERT_TRUE(withheld.withheldBecause.has_value());
  EXPECT_NE(withheld.withheldBecause->find(tooLong), std::string::npos);
  // 79 is the allowance the message states: kUnixSocketPathMax less the length of the socket name.
  EXPECT_NE(withheld.withheldBecause->find("79 bytes"), std::string::npos);

  // Without the build option nothing counts as withheld, however long the directory.
  EXPECT_FALSE(chooseWebSandbox(false, tooLong).withheldBecause.has_value());
  EXPECT_FALSE(chooseWebSandbox(true, "/run/user/0").withheldBecause.has_value());
}

}  // namespace
}  // namespace lockvale::webview
