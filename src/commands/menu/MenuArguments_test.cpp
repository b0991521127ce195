/*
 * Tests readMenuSpec on one nested description with defaults and on a table of bad descriptions,
 * each of which must fail with a message containing a given piece. Also tests toGtkAccelerator on
 * a table of page accelerators paired with the expected GTK text, or nullptr for a refusal. Both
 * tables run as parameterised suites.
 */
#include "commands/menu/MenuArguments.h"

#include <gtest/gtest.h>

namespace lockvale::commands {
namespace {

using nlohmann::json;

TEST(MenuSpecReading, ReadsANestedMenuWithDefaults) {
  // The tree mixes inline items, an existing resource id (7) and a predefined item, so both
  // alternatives of MenuSpecItem and the defaults for enabled, checked and text are covered.
  Result<MenuSpec> spec = readMenuSpec(json::parse(R"({
    "kind": "menu",
    "items": [
      {"kind": "submenu", "text": "File", "items": [
        {"kind": "item", "id": "open", "text": "Open", "accelerator": "CmdOrCtrl+O"},
        {"kind": "check", "id": "pin", "text": "Pin", "checked": true, "enabled": false},
        7
      ]},
      {"kind": "predefined", "predefined": "quit"}
    ]})"),
                                       "new");
  ASSERT_TRUE(spec.ok()) << spec.error().text;
  EXPECT_EQ(spec->kind, MenuKind::Menu);
  ASSERT_EQ(spec->items.size(), 2u);
  const MenuSpec& file = std::get<MenuSpec>(spec->items[0]);
  EXPECT_EQ(file.text, "File");
  // No id was given and reading generates none; readMenuSpec leaves it empty.
  EXPECT_FALSE(file.id);
  ASSERT_EQ(file.items.size(), 3u);
  const MenuSpec& open = std::get<MenuSpec>(file.items[0]);
  EXPECT_EQ(open.id, "open");
  EXPECT_TRUE(open.enabled);
  // CmdOrCtrl becomes <Control> and the key is lowered, "O" to "o".
  EXPECT_EQ(open.accelerator, "<Control>o");
  const MenuSpec& pin = std::get<MenuSpec>(file.items[1]);
  EXPECT_TRUE(pin.checked);
  EXPECT_FALSE(pin.enabled);
  EXPECT_EQ(std::get<std::int64_t>(file.items[2]), 7);
  const MenuSpec& quit = std::get<MenuSpec>(spec->items[1]);
  EXPECT_EQ(quit.predefined, PredefinedAction::Quit);
  EXPECT_EQ(quit.text, "Quit");  // the predefined item's own text when none is given
}

struct BadSpecCase {
  const char* label;
  json args;
  const char* errorPart;
};

class MenuSpecRefusals : public testing::TestWithParam<BadSpecCase> {};

TEST_P(MenuSpecRefusals, NameTheProblem) {
  Result<MenuSpec> spec = readMenuSpec(GetParam().args, "new");
  ASSERT_FALSE(spec.ok());
  // Only a piece of the message is required, so wording around it may change without breaking the
  // cases.
  EXPECT_NE(spec.error().text.find(GetParam().errorPart), std::string::npos) << spec.error().text;
}

// Wraps an item in `levels` submenus; the innermost item is read at depth `levels`, so
// kMaxMenuDepth + 1 puts it one past the limit.
json deeplyNested(int levels) {
  json spec = {{"kind", "item"}};
  for (int i = 0; i < levels; ++i) spec = {{"kind", "submenu"}, {"items", json::array({spec})}};
  return spec;
}

// Each label names its case in test output; the expected pieces check that the message names the
// field or value that was refused.
INSTANTIATE_TEST_SUITE_P(
    Cases, MenuSpecRefusals,
    testing::Values(
        BadSpecCase{"noKind", json{{"text", "x"}}, "missing required key kind"},
        BadSpecCase{"unknownKind", json{{"kind", "radio"}}, "unknown kind \"radio\""},
        BadSpecCase{"itemWithItems", json{{"kind", "item"}, {"items", {{{"kind", "item"}}}}}, "holds no items"},
        BadSpecCase{"badNested", json{{"kind", "menu"}, {"items", {{{"kind", "check"}, {"checked", "yes"}}}}},
                    "`checked`"},
        BadSpecCase{"badEntry", json{{"kind", "menu"}, {"items", {"open"}}}, "element 0"},
        BadSpecCase{"badAccelerator", json{{"kind", "item"}, {"accelerator", "Hyper+Q"}}, "unknown modifier"},
        BadSpecCase{"predefinedWithoutName", json{{"kind", "predefined"}}, "missing required key predefined"},
        BadSpecCase{"unknownPredefined", json{{"kind", "predefined"}, {"predefined", "services"}}, "services"},
        BadSpecCase{"tooDeep", deeplyNested(kMaxMenuDepth + 1), "deeper than"},
        // GTK would show "Open" and bind "Ctrl+O": refused, naming the argument.
        BadSpecCase{"textWithNul", json{{"kind", "item"}, {"text", std::string("Open\0 secret", 12)}},
                    "invalid args `text` for command `new`: invalid value: string holds a NUL character at index 4"},
        BadSpecCase{"nestedTextWithNul",
                    json{{"kind", "menu"}, {"items", {{{"kind", "check"}, {"text", std::string("\0", 1)}}}}},
                    "invalid args `text` for command `new`: invalid value: string holds a NUL character at index 0"},
        BadSpecCase{"acceleratorWithNul", json{{"kind", "item"}, {"accelerator", std::string("Ctrl+O\0+Q", 9)}},
                    "invalid args `accelerator` for command `new`: invalid value: string holds a NUL character"}),
    [](const testing::TestParamInfo<BadSpecCase>& info) { return info.param.label; });

struct AcceleratorCase {
  const char* page;
  const char* gtk;  // nullptr: refused
};

class Accelerators : public testing::TestWithParam<AcceleratorCase> {};

TEST_P(Accelerators, ConvertToGtkText) {
  Result<std::string> converted = toGtkAccelerator(GetParam().page);
  if (!GetParam().gtk) {
    // On an unexpected success the converted text is printed to show what was accepted.
    EXPECT_FALSE(converted.ok()) << GetParam().page << " gave " << (converted.ok() ? *converted : "");
  } else {
    ASSERT_TRUE(converted.ok()) << converted.error().text;
    EXPECT_EQ(*converted, GetParam().gtk);
  }
}

// Cases cover aliases, case folding, a repeated modifier, "+" as the key, the F-key range, and
// refusals for an empty key, a modifier in key position, an empty string and a two-letter key.
INSTANTIATE_TEST_SUITE_P(
    Cases, Accelerators,
    testing::Values(AcceleratorCase{"CmdOrCtrl+Q", "<Control>q"}, AcceleratorCase{"ctrl+shift+S", "<Control><Shift>s"},
                    AcceleratorCase{"Alt+F4", "<Alt>F4"}, AcceleratorCase{"Super+Enter", "<Super>Return"},
                    AcceleratorCase{"Ctrl+PageDown", "<Control>Page_Down"}, AcceleratorCase{"Ctrl++", "<Control>plus"},
                    AcceleratorCase{"Control+Ctrl+1", "<Control>1"}, AcceleratorCase{"F12", "F12"},
                    AcceleratorCase{"Ctrl+F25", nullptr}, AcceleratorCase{"Ctrl+", nullptr},
                    AcceleratorCase{"Ctrl+Shift", nullptr}, AcceleratorCase{"", nullptr},
                    AcceleratorCase{"Ctrl+QQ", nullptr}));

}  // namespace
}  // namespace lockvale::commands
