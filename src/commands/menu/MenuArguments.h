#pragma once
// Reading menu/new's description of a menu or item, and turning a page's
// accelerator text ("CmdOrCtrl+Shift+Q") into GTK's ("<Control><Shift>q").
// No GTK.

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/Result.h"
#include "commands/menu/MenuModel.h"

namespace lockvale::commands {

struct MenuSpec;
// An entry of `items`: an existing item's resource id, or a new one described inline.
using MenuSpecItem = std::variant<std::int64_t, MenuSpec>;

// {kind, id?, text?, enabled?, checked?, accelerator?, icon?, predefined?, items?}
struct MenuSpec {
  MenuKind kind = MenuKind::Item;
  std::optional<std::string> id;
  std::string text;
  bool enabled = true;
  bool checked = false;
  std::optional<std::string> accelerator;  // converted to GTK's form
  std::optional<std::int64_t> icon;        // image resource id
  std::optional<PredefinedAction> predefined;
  std::vector<MenuSpecItem> items;
};

// Nesting deeper than kMaxMenuDepth is refused: a page cannot make the reader recurse without end.
// A text or accelerator holding NUL is refused (GTK would show it cut
// short); ids stay the page's own keys and may hold anything.
Result<MenuSpec> readMenuSpec(const nlohmann::json& args, std::string_view command);

// Modifiers, then one key, joined by "+"; case does not matter. Modifiers:
// CmdOrCtrl/CommandOrControl/Ctrl/Control, Shift, Alt/Option,
// Super/Cmd/Command/Meta. Keys: a letter or digit, F1..F24, and named keys
// (Enter, Space, Tab, Escape, Backspace, Delete, Insert, Home, End, PageUp,
// PageDown, Up, Down, Left, Right, Plus, Minus, and the punctuation , . / ; = -).
Result<std::string> toGtkAccelerator(std::string_view accelerator);

}  // namespace lockvale::commands
