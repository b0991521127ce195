/*
 * Parameterised GoogleTest cases for judgeTempDirectory. Each row gives a path, the lstat facts or
 * none, and a fragment the error text must contain, or nullptr when the directory must be
 * accepted. Modes are octal st_mode values that include the file type bits; 040700 is a directory
 * with owner-only access. The name generator names each case by its label.
 */
#include "commands/tray/TrayArguments.h"

#include <gtest/gtest.h>

namespace lockvale::commands {
namespace {

constexpr uid_t kUser = 1000;

struct DirectoryCase {
  const char* label;
  const char* path;
  std::optional<DirectoryFacts> facts;
  const char* errorPart;  // nullptr: accepted
};

class TempDirectoryRule : public testing::TestWithParam<DirectoryCase> {};

TEST_P(TempDirectoryRule, AcceptsOnlyPrivateDirectories) {
  const DirectoryCase& c = GetParam();
  Result<void> judged = judgeTempDirectory(c.path, c.facts, kUser);
  if (!c.errorPart) {
    EXPECT_TRUE(judged.ok()) << judged.error().text;
  } else {
    ASSERT_FALSE(judged.ok());
    // Matching a fragment ties each row to the first rule it fails. "sharedTmp" fails on its owner
    // before its world-writable bit is checked, and "empty" fails on the path before its missing
    // facts are checked.
    EXPECT_NE(judged.error().text.find(c.errorPart), std::string::npos) << judged.error().text;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TempDirectoryRule,
    testing::Values(
        DirectoryCase{"private", "/home/u/icons", DirectoryFacts{true, kUser, 040700}, nullptr},
        DirectoryCase{"groupReadable", "/home/u/icons", DirectoryFacts{true, kUser, 040755}, nullptr},
        DirectoryCase{"sharedTmp", "/tmp", DirectoryFacts{true, 0, 041777}, "another user"},
        DirectoryCase{"ownWorldWritable", "/home/u/drop", DirectoryFacts{true, kUser, 040777}, "writable by other"},
        DirectoryCase{"ownGroupWritable", "/home/u/drop", DirectoryFacts{true, kUser, 040770}, "writable by other"},
        DirectoryCase{"foreign", "/home/v/icons", DirectoryFacts{true, 1001, 040700}, "another user"},
        DirectoryCase{"relative", "icons", DirectoryFacts{true, kUser, 040700}, "not an absolute path"},
        DirectoryCase{"dotRelative", "./icons", DirectoryFacts{true, kUser, 040700}, "not an absolute path"},
        DirectoryCase{"empty", "", std::nullopt, "not an absolute path"},
        DirectoryCase{"missing", "/home/u/none", std::nullopt, "does not exist"},
        DirectoryCase{"linkOrFile", "/home/u/link", DirectoryFacts{false, kUser, 0120777}, "not a directory"}),
    [](const testing::TestParamInfo<DirectoryCase>& info) { return info.param.label; });

}  // namespace
}  // namespace lockvale::commands
