/*
 * Drives runOpenRequest with recording launchers and checks both its answer and what it tried to
 * start. The fixture's launchers() builds both launch functions over the shared started list and
 * startError, so each test sees every start in order and can make all starts fail. A refusal table
 * covers missing, mistyped, NUL-holding and unknown arguments and addresses the default pattern
 * rejects, and each refusal must leave started empty. The name table for namedProgram is repeated
 * here against the declaration in OpenCommand.h.
 */
#include "opener/OpenCommand.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace lockvale::opener {

namespace {

using nlohmann::json;

// Records what the command asked to start; starts fail when told to.
class OpenCommandTest : public ::testing::Test {
 protected:
  // Both lambdas capture this, so the returned OpenLaunchers writes into this fixture and must not
  // outlive it.
  OpenLaunchers launchers() {
    OpenLaunchers recording;
    recording.openDetached = [this](std::string_view address) -> Result<void> {
      // Default launches are recorded with a "detached" prefix and named ones with the program
      // first, so a test can tell which launcher ran.
      started.push_back("detached " + std::string(address));
      return startError;
    };
    recording.openWith = [this](std::string_view address, std::string_view program) -> Result<void> {
      started.push_back(std::string(program) + " " + std::string(address));
      return startError;
    };
    return recording;
  }

  // A default-built validator uses the default open pattern.
  Result<json> run(const json& args, const OpenValidator& validator = OpenValidator()) {
    return runOpenRequest(args, validator, launchers());
  }

  std::vector<std::string> started;
  // Returned by every recorded start; a test sets an Error here to make all starts fail.
  Result<void> startError = success();
};

TEST_F(OpenCommandTest, WithoutAProgramStartsTheLauncherListAndAnswersNull) {
  Result<json> reply = run({{"path", "https://example.test/"}});
  ASSERT_TRUE(reply.ok()) << reply.error().text;
  EXPECT_TRUE(reply->is_null());
  EXPECT_EQ(started, std::vector<std::string>{"detached https://example.test/"});
}

// A null with is treated like an absent one.
TEST_F(OpenCommandTest, NullProgramMeansTheDesktopDefault) {
  ASSERT_TRUE(run({{"path", "https://example.test/"}, {"with", nullptr}}).ok());
  EXPECT_EQ(started, std::vector<std::string>{"detached https://example.test/"});
}

TEST_F(OpenCommandTest, NamedProgramStartsItsProgramOnly) {
  // The mixed-case name starts its lower-case program, and the short alias starts the program it
  // maps to.
  ASSERT_TRUE(run({{"path", "https://example.test/"}, {"with", "FireFox"}}).ok());
  ASSERT_TRUE(run({{"path", "https://example.test/"}, {"with", "chrome"}}).ok());
  EXPECT_EQ(started,
            (std::vector<std::string>{"firefox https://example.test/", "google-chrome https://example.test/"}));
}

struct RefusalCase {
  const char* name;
  json args;
  std::string error;
};

void PrintTo(const RefusalCase& c, std::ostream* out) { *out << c.name; }

// Reuses the recording fixture, so each refusal can assert that nothing was started.
class OpenRefusalTest : public OpenCommandTest, public ::testing::WithParamInterface<RefusalCase> {};

// Every refusal comes before a launch.
TEST_P(OpenRefusalTest, IsAnsweredWithItsTextAndStartsNothing) {
  const RefusalCase& c = GetParam();
  Result<json> reply = run(c.args);
  ASSERT_FALSE(reply.ok());
  EXPECT_EQ(reply.error().text, c.error);
  EXPECT_TRUE(started.empty());
}

const std::string kPatternRefusal =
    "Scoped command argument at position 0 was found, but failed regex validation "
    "^((mailto:\\w+)|(tel:\\w+)|(https?://\\w+)).+";

INSTANTIATE_TEST_SUITE_P(
    Requests, OpenRefusalTest,
    ::testing::Values(
        RefusalCase{"PathMissing", json::object(),
                    "invalid args `path` for command `open`: command open missing required key path"},
        RefusalCase{"PathMissingWithProgram",
                    {{"with", "firefox"}},
                    "invalid args `path` for command `open`: command open missing required key path"},
        // Parsed as a page's request is: the parser keeps 5 as an unsigned integer.
        RefusalCase{"PathNotText", json::parse(R"({"path": 5})"),
                    "invalid args `path` for command `open`: invalid type: integer `5`, expected a string"},
        RefusalCase{"PathNull",
                    {{"path", nullptr}},
                    "invalid args `path` for command `open`: invalid type: null, expected a string"},
        RefusalCase{"UnknownProgram",
                    {{"path", "https://example.test/"}, {"with", "google-chrome"}},
                    "invalid args `with` for command `open`: unknown program google-chrome"},
        RefusalCase{"UnknownProgramAsSent",
                    {{"path", "https://example.test/"}, {"with", "Google-Chrome"}},
                    "invalid args `with` for command `open`: unknown program Google-Chrome"},
        RefusalCase{"ProgramNotText",
                    {{"path", "https://example.test/"}, {"with", true}},
                    "invalid args `with` for command `open`: invalid type: boolean `true`, expected a string"},
        // Parsed from the page's text: the launcher would see only "https://example.test/".
        RefusalCase{"PathWithNul", json::parse(R"({"path": "https://example.test/\u0000; evil"})"),
                    "invalid args `path` for command `open`: invalid value: string holds a NUL character at index "
                    "21, which a path, name or label cannot hold"},
        RefusalCase{"ProgramWithNul", json::parse(R"({"path": "https://example.test/", "with": "firefox\u0000x"})"),
                    "invalid args `with` for command `open`: invalid value: string holds a NUL character at index "
                    "7, which a path, name or label cannot hold"},
        RefusalCase{"AddressRefused", {{"path", "ftp://example.test/"}}, kPatternRefusal},
        // Naming a program does not get an address past the pattern.
        RefusalCase{
            "AddressRefusedWithProgram", {{"path", "ftp://example.test/"}, {"with", "firefox"}}, kPatternRefusal}));

TEST_F(OpenCommandTest, DenyFormRefusesBeforeAnyLaunch) {
  // The deny form holds no pattern and names a marker pattern in its refusal text.
  Result<json> reply = run({{"path", "https://example.test/"}}, OpenValidator::denyAll());
  ASSERT_FALSE(reply.ok());
  EXPECT_EQ(reply.error().text, "Scoped command argument at position 0 was found, but failed regex validation (\\w+)^");
  EXPECT_TRUE(started.empty());
}

TEST_F(OpenCommandTest, StartFailureIsAShellIoError) {
  startError = Error{"No such file or directory (os error 2)"};
  // One default and one named request; "tel:12" passes the pattern ("tel:", word "1", then "2").
  // Both starts fail with the same reworded text, and each launcher still ran once, two starts in
  // all.
  for (const json& args : {json{{"path", "https://example.test/"}}, json{{"path", "tel:12"}, {"with", "firefox"}}}) {
    Result<json> reply = run(args);
    ASSERT_FALSE(reply.ok());
    EXPECT_EQ(reply.error().text, "Scoped shell IO error: No such file or directory (os error 2)");
  }
  EXPECT_EQ(started.size(), 2u);
}

}  // namespace

// --- The program names a request may carry ---

namespace {

struct NameCase {
  std::string name;
  std::optional<std::string> program;
};

void PrintTo(const NameCase& c, std::ostream* out) { *out << '"' << c.name << '"'; }

// Same table as NamedProgram_test.cpp, here run against the namedProgram declared in
// OpenCommand.h.
class NamedProgramTest : public ::testing::TestWithParam<NameCase> {};

TEST_P(NamedProgramTest, StartsTheProgramOfTheLowerCasedName) {
  const NameCase& c = GetParam();
  const std::optional<std::string_view> program = namedProgram(c.name);
  ASSERT_EQ(program.has_value(), c.program.has_value());
  if (program) {
    EXPECT_EQ(*program, *c.program);
  }
}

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
                      NameCase{std::string("firefox\0x", 9), std::nullopt}, NameCase{"firefox\xFF", std::nullopt}));

}  // namespace

}  // namespace lockvale::opener
