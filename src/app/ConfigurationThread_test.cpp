#include "app/ConfigurationThread.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <string>

namespace lockvale {
namespace {

TEST(ConfigurationThread, BuildsTheConfigurationOfTheGivenSettings) {
  auto config = buildConfigurationOnThread("vault.example.test", "test.lockvale.desktop");
  ASSERT_TRUE(config);
  EXPECT_EQ(config->vaultHost, "vault.example.test");
  EXPECT_EQ(config->vaultUrl, "https://vault.example.test");
}

// A vault host that does not make a URL ends the start: the thread reports
// what was wrong, the main thread says that the configuration could not be
// built, and the process ends with the fatal status before anything else
// happens.
TEST(ConfigurationThreadDeathTest, BadVaultHostIsAFatalStop) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (const char* host : {"bad host", "vault.example.test:99999", "[::1"}) {
    EXPECT_EXIT(buildConfigurationOnThread(host, "test.lockvale.desktop"), ::testing::ExitedWithCode(101),
                "fatal: invalid development URL `https://(.|\n)*fatal: the configuration could not be built")
        << host;
  }
}

}  // namespace
}  // namespace lockvale
