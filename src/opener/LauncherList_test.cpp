/*
 * Checks that buildLauncherList gives exactly the expected list, in order and argument for
 * argument, for a plain address outside WSL, a mailto address under WSL and an address full of
 * shell syntax; it also checks how commandLine joins a launcher.
 */
#include "opener/LauncherList.h"

#include <gtest/gtest.h>

namespace lockvale::opener {

// Found by GoogleTest through argument-dependent lookup.
void PrintTo(const Launcher& launcher, std::ostream* out) { *out << commandLine(launcher); }

namespace {

// name also becomes the GoogleTest case name, through the last argument of
// INSTANTIATE_TEST_SUITE_P.
struct ListCase {
  const char* name;
  std::string address;
  bool underWsl;
  std::vector<Launcher> expected;
};

// Holds spaces, quotes, dollar-parentheses, backticks, a semicolon and a pipe, each of which must
// reach every launcher unchanged inside one argument.
const std::string kTricky = "https://example.test/a b?q=\"x\"&y='z'$(touch pwned)`id`;|*";

class LauncherListTable : public ::testing::TestWithParam<ListCase> {};

TEST_P(LauncherListTable, OrderAndArgumentsAreExact) {
  const ListCase& c = GetParam();
  // The defaulted operator== of Launcher compares the program and every argument in order, so any
  // reordering or splitting fails.
  EXPECT_EQ(buildLauncherList(c.address, c.underWsl), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LauncherListTable,
    ::testing::Values(
        ListCase{"OutsideWsl",
                 "https://example.test/",
                 false,
                 {{"xdg-open", {"https://example.test/"}},
                  {"gio", {"open", "https://example.test/"}},
                  {"gnome-open", {"https://example.test/"}},
                  {"kde-open", {"https://example.test/"}}}},
        ListCase{"UnderWslWslviewFirst",
                 "mailto:someone@example.test",
                 true,
                 {{"wslview", {"mailto:someone@example.test"}},
                  {"xdg-open", {"mailto:someone@example.test"}},
                  {"gio", {"open", "mailto:someone@example.test"}},
                  {"gnome-open", {"mailto:someone@example.test"}},
                  {"kde-open", {"mailto:someone@example.test"}}}},
        // Shell syntax in the address stays one untouched argument.
        ListCase{"AddressKeptVerbatim",
                 kTricky,
                 false,
                 {{"xdg-open", {kTricky}},
                  {"gio", {"open", kTricky}},
                  {"gnome-open", {kTricky}},
                  {"kde-open", {kTricky}}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CommandLine, JoinsProgramAndArgumentsWithSpaces) {
  EXPECT_EQ(commandLine({"gio", {"open", "https://example.test/"}}),
            "gio open https://example.test/");
  // A launcher with no arguments gives just the program, without a trailing space.
  EXPECT_EQ(commandLine({"xdg-open", {}}), "xdg-open");
}

}  // namespace
}  // namespace lockvale::opener
