// The table of admitted command keys and the handlers the program registers
// are written in different places; each admitted key must reach exactly one
// handler, and no handler may exist that no page can be admitted to.

#include "app/PageCommands.h"

#include <gtest/gtest.h>

#include <set>

#include "commands/CommandTestShell_test.h"
#include "permissions/PagePermissionSet.h"

namespace lockvale {
namespace {

TEST(PageCommandsTest, EveryAdmittedKeyHasOneHandlerAndEveryHandlerAnAdmittedKey) {
  std::unique_ptr<shell::Shell> shell = commands::testShell();
  AppConfig config;
  ASSERT_TRUE(addPageCommands(*shell, config).ok());

  const std::vector<std::string>& admitted = permissions::admittedCommandKeys();
  const std::set<std::string> admittedOnce(admitted.begin(), admitted.end());
  EXPECT_EQ(admittedOnce.size(), admitted.size()) << "a key is admitted twice";

  const std::vector<std::string> handled = shell->bridge().commandKeys();
  const std::set<std::string> handledOnce(handled.begin(), handled.end());
  EXPECT_EQ(handledOnce.size(), handled.size()) << "a key has two handlers";

  for (const std::string& key : admittedOnce) EXPECT_EQ(handledOnce.count(key), 1u) << "no handler for " << key;
  for (const std::string& key : handledOnce) EXPECT_EQ(admittedOnce.count(key), 1u) << "not admitted: " << key;
}

TEST(PageCommandsTest, AnOpenPatternThatDoesNotCompileIsAnError) {
  std::unique_ptr<shell::Shell> shell = commands::testShell();
  AppConfig config;
  config.pluginSettings["opener"] = R"({"open": "("})";
  Result<void> added = addPageCommands(*shell, config);
  ASSERT_FALSE(added.ok());
  EXPECT_NE(added.error().text.find("the opener failed to initialise"), std::string::npos) << added.error().text;
}

}  // namespace
}  // namespace lockvale
