// The web view family run against an application with real GTK windows.

#include <gtest/gtest.h>

#include "commands/CommandFamilies.h"
#include "commands/CommandTestShell_test.h"

namespace lockvale::commands {
namespace {

using nlohmann::json;

struct LabelCase {
  const char* name;
  json args;
  const char* error;  // nullptr: answered with null
};

class ToggleDevtools : public testing::TestWithParam<LabelCase> {};

// Developer tools never open, yet the label is read like every web view
// command's: a window that is not there is an error, not a silent null.
TEST_P(ToggleDevtools, AnswersNullForAWindowThatExistsAndNamesAMissingOne) {
  std::unique_ptr<shell::Shell> shell = testShell();
  addPlainWindow(*shell, "main");
  addPlainWindow(*shell, "second");
  bridge::CommandFamily family = webviewCommands(*shell);
  Result<json> answer = runCommand(family, "toggle_devtools", GetParam().args);
  if (!GetParam().error) {
    ASSERT_TRUE(answer.ok()) << answer.error().text;
    EXPECT_EQ(*answer, json(nullptr));
  } else {
    ASSERT_FALSE(answer.ok());
    EXPECT_EQ(answer.error().text, GetParam().error);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Labels, ToggleDevtools,
    testing::Values(LabelCase{"ownWindow", json::object(), nullptr},
                    LabelCase{"namedMain", json{{"label", "main"}}, nullptr},
                    LabelCase{"otherWindow", json{{"label", "second"}}, nullptr},
                    LabelCase{"nullLabel", json{{"label", nullptr}}, nullptr},
                    LabelCase{"unknown", json{{"label", "settings"}}, "window not found: settings"},
                    LabelCase{"caseMatters", json{{"label", "Main"}}, "window not found: Main"},
                    LabelCase{"empty", json{{"label", ""}}, "window not found: "},
                    LabelCase{"notAString", json{{"label", 5}},
                              "invalid args `label` for command `toggle_devtools`: invalid type: integer `5`, "
                              "expected a string"}),
    [](const testing::TestParamInfo<LabelCase>& info) { return info.param.name; });

}  // namespace
}  // namespace lockvale::commands
