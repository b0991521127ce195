/*
 * Runs resolveWebDataDirectory over a table of environments built by fakeEnvironment. Each case
 * holds its variables, a user database home and the expected result. The cases cover the order
 * XDG_DATA_HOME, then HOME, then the user database, and the cases where none of them gives a base.
 */
#include "webview/WebDataDirectory.h"

#include <gtest/gtest.h>

#include <map>

#include "testsupport/FakeEnvironment.h"

namespace lockvale::webview {
namespace {

// An empty userDatabaseHome stands for no database entry, because homeDirectory treats an empty
// result as none.
struct ResolutionCase {
  const char* name;
  std::map<std::string, std::string> variables;
  std::string userDatabaseHome;
  std::optional<std::string> expected;
};

class WebDataDirectoryResolution : public testing::TestWithParam<ResolutionCase> {};

// Every case resolves the same identifier, so the expected paths differ only in their base.
TEST_P(WebDataDirectoryResolution, JoinsTheDataHomeWithTheIdentifier) {
  const ResolutionCase& c = GetParam();
  EXPECT_EQ(
      resolveWebDataDirectory(testsupport::fakeEnvironment(c.variables, c.userDatabaseHome), "app.lockvale.desktop"),
      c.expected);
}

// The last argument names each instantiated test after its case's name field. These names must
// therefore stay unique and valid as test identifiers.
INSTANTIATE_TEST_SUITE_P(
    Cases, WebDataDirectoryResolution,
    testing::Values(
        ResolutionCase{"AbsoluteXdgDataHomeWins",
                       {{"XDG_DATA_HOME", "/srv/data"}, {"HOME", "/home/ann"}},
                       "/home/db",
                       "/srv/data/app.lockvale.desktop"},
        ResolutionCase{
            "AbsoluteXdgDataHomeNeedsNoHome", {{"XDG_DATA_HOME", "/srv/data"}}, "", "/srv/data/app.lockvale.desktop"},
        ResolutionCase{"RelativeXdgDataHomeIsIgnored",
                       {{"XDG_DATA_HOME", "srv/data"}, {"HOME", "/home/ann"}},
                       "/home/db",
                       "/home/ann/.local/share/app.lockvale.desktop"},
        ResolutionCase{"EmptyXdgDataHomeIsIgnored",
                       {{"XDG_DATA_HOME", ""}, {"HOME", "/home/ann"}},
                       "",
                       "/home/ann/.local/share/app.lockvale.desktop"},
        ResolutionCase{"UnsetXdgDataHomeUsesHome",
                       {{"HOME", "/home/ann"}},
                       "/home/db",
                       "/home/ann/.local/share/app.lockvale.desktop"},
        ResolutionCase{"HomeWithTrailingSlashJoinsCleanly",
                       {{"HOME", "/home/ann/"}},
                       "",
                       "/home/ann/.local/share/app.lockvale.desktop"},
        ResolutionCase{"EmptyHomeFallsBackToUserDatabase",
                       {{"HOME", ""}},
                       "/home/db",
                       "/home/db/.local/share/app.lockvale.desktop"},
        ResolutionCase{
            "UnsetHomeFallsBackToUserDatabase", {}, "/home/db", "/home/db/.local/share/app.lockvale.desktop"},
        ResolutionCase{"NoBaseAtAll", {{"HOME", ""}}, "", std::nullopt},
        ResolutionCase{"RelativeXdgAndNoHomeGivesNoBase", {{"XDG_DATA_HOME", "data"}}, "", std::nullopt}),
    [](const testing::TestParamInfo<ResolutionCase>& info) { return info.param.name; });

}  // namespace
}  // namespace lockvale::webview
