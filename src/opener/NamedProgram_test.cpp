/*
 * Checks namedProgram against a table of names. Accepted names in any letter case map to their
 * program, and a short alias and a two-word alias both map to the same program. The program's own
 * hyphenated name, names with added spaces, paths, unlisted names, an embedded NUL and invalid
 * UTF-8 are all refused.
 */
#include "opener/NamedProgram.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace lockvale::opener {
namespace {

struct NameCase {
  std::string name;
  // nullopt where the name must be refused.
  std::optional<std::string> program;
};

// Quotes the name so leading or trailing spaces show in failure output.
void PrintTo(const NameCase& c, std::ostream* out) { *out << '"' << c.name << '"'; }

class NamedProgramTest : public ::testing::TestWithParam<NameCase> {};

TEST_P(NamedProgramTest, StartsTheProgramOfTheLowerCasedName) {
  const NameCase& c = GetParam();
  const std::optional<std::string_view> program = namedProgram(c.name);
  // ASSERT, so the dereference below never runs on an empty optional.
  ASSERT_EQ(program.has_value(), c.program.has_value());
  if (program) {
    EXPECT_EQ(*program, *c.program);
  }
}

// The NUL case is built with an explicit length of 9 so the byte after the NUL is kept; the last
// case ends in a byte that is never valid UTF-8, which is refused before lower-casing.
INSTANTIATE_TEST_SUITE_P(
    Names, NamedProgramTest,
    ::testing::Values(NameCase{"firefox", "firefox"}, NameCase{"FireFox", "firefox"}, NameCase{"FIREFOX", "firefox"},
                      NameCase{"open", "open"}, NameCase{"Start", "start"}, NameCase{"XDG-Open", "xdg-open"},
                      NameCase{"gio", "gio"}, NameCase{"Gnome-Open", "gnome-open"}, NameCase{"KDE-open", "kde-open"},
                      NameCase{"WSLView", "wslview"}, NameCase{"chromium", "chromium"}, NameCase{"Safari", "safari"},
                      NameCase{"chrome", "google-chrome"}, NameCase{"Chrome", "google-chrome"},
                      NameCase{"Google Chrome", "google-chrome"},
                      // The program's own name is not one of the accepted names.
                      NameCase{"google-chrome", std::nullopt}, NameCase{"Google-Chrome", std::nullopt},
                      NameCase{"googlechrome", std::nullopt}, NameCase{" firefox", std::nullopt},
                      NameCase{"firefox ", std::nullopt}, NameCase{"", std::nullopt},
                      NameCase{"/usr/bin/firefox", std::nullopt}, NameCase{"sh", std::nullopt},
                      NameCase{std::string("firefox\0x", 9), std::nullopt},
                      NameCase{"firefox\xFF", std::nullopt}));

}  // namespace
}  // namespace lockvale::opener
