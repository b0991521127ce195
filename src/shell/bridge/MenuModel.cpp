/*
 * Maps menu kind and predefined action names to their enums through fixed tables, and edits trees
 * of shared menu nodes. Name lookups scan the tables in order and match exactly, so case matters.
 * insertChild checks the child, the parent's kind, the child's kind, the position and then cycles
 * before changing anything, so a refused insert leaves the tree as it was.
 */
#include "shell/bridge/MenuModel.h"

#include <algorithm>
#include <array>
#include <utility>

namespace lockvale::shell::bridge {
namespace {

// One table serves both directions of kind naming; a kind missing here comes back from
// menuKindName as item.
constexpr std::array<std::pair<std::string_view, MenuKind>, 7> kKindNames{{
    {"menu", MenuKind::Menu},
    {"submenu", MenuKind::Submenu},
    {"item", MenuKind::Item},
    {"check", MenuKind::Check},
    {"icon", MenuKind::Icon},
    {"separator", MenuKind::Separator},
    {"predefined", MenuKind::Predefined},
}};

struct PredefinedEntry {
  std::string_view name;
  PredefinedAction action;
  std::string_view text;
};

// The separator's default text is empty, and predefinedDefaultText also returns empty for an
// action not listed, so the two cannot be told apart.
constexpr std::array<PredefinedEntry, 13> kPredefined{{
    {"separator", PredefinedAction::Separator, ""},
    {"copy", PredefinedAction::Copy, "Copy"},
    {"cut", PredefinedAction::Cut, "Cut"},
    {"paste", PredefinedAction::Paste, "Paste"},
    {"select_all", PredefinedAction::SelectAll, "Select All"},
    {"undo", PredefinedAction::Undo, "Undo"},
    {"redo", PredefinedAction::Redo, "Redo"},
    {"minimize", PredefinedAction::Minimize, "Minimize"},
    {"maximize", PredefinedAction::Maximize, "Maximize"},
    {"fullscreen", PredefinedAction::Fullscreen, "Toggle Full Screen"},
    {"close_window", PredefinedAction::CloseWindow, "Close Window"},
    {"quit", PredefinedAction::Quit, "Quit"},
    {"about", PredefinedAction::About, "About"},
}};

}  // namespace

std::optional<MenuKind> menuKindFromName(std::string_view name) {
  for (const auto& [text, kind] : kKindNames) {
    if (text == name) return kind;
  }
  return std::nullopt;
}

std::string_view menuKindName(MenuKind kind) {
  for (const auto& [text, known] : kKindNames) {
    if (known == kind) return text;
  }
  return "item";
}

std::optional<PredefinedAction> predefinedActionFromName(std::string_view name) {
  for (const PredefinedEntry& entry : kPredefined) {
    if (entry.name == name) return entry.action;
  }
  return std::nullopt;
}

std::string_view predefinedDefaultText(PredefinedAction action) {
  for (const PredefinedEntry& entry : kPredefined) {
    if (entry.action == action) return entry.text;
  }
  return "";
}

bool holdsItems(MenuKind kind) { return kind == MenuKind::Menu || kind == MenuKind::Submenu; }

// Compares by address down the whole subtree of ancestor, so a node counts as containing itself.
bool containsNode(const MenuNode& ancestor, const MenuNode& node) {
  if (&ancestor == &node) return true;
  return std::any_of(ancestor.children.begin(), ancestor.children.end(),
                     [&node](const MenuNodePtr& child) { return containsNode(*child, node); });
}

Result<void> insertChild(MenuNode& parent, std::size_t index, MenuNodePtr child) {
  if (!child) return Error{"no item to insert"};
  if (!holdsItems(parent.kind)) return Error{"a " + std::string(menuKindName(parent.kind)) + " holds no items"};
  if (child->kind == MenuKind::Menu) return Error{"a menu cannot be an item of another menu; use a submenu"};
  // An index equal to the size appends; with 3 items, 3 is accepted and 4 refused.
  if (index > parent.children.size()) {
    return Error{"position " + std::to_string(index) + " is past the end of a menu of " +
                 std::to_string(parent.children.size()) + " items"};
  }
  // Inserting the parent itself, or a submenu that already holds the parent, would make a cycle
  // that drawing and findById would follow forever.
  if (containsNode(*child, parent)) return Error{"a submenu cannot be put inside itself"};
  parent.children.insert(parent.children.begin() + static_cast<std::ptrdiff_t>(index), std::move(child));
  return success();
}

Result<void> removeChild(MenuNode& parent, const MenuNode& child) {
  auto found = std::find_if(parent.children.begin(), parent.children.end(),
                            [&child](const MenuNodePtr& node) { return node.get() == &child; });
  if (found == parent.children.end()) return Error{"the item is not in this menu"};
  parent.children.erase(found);
  return success();
}

Result<MenuNodePtr> removeChildAt(MenuNode& parent, std::size_t index) {
  if (index >= parent.children.size()) {
    return Error{"position " + std::to_string(index) + " is outside a menu of " +
                 std::to_string(parent.children.size()) + " items"};
  }
  // Copied out before the erase, so the node stays alive and goes back to the caller.
  MenuNodePtr removed = parent.children[index];
  parent.children.erase(parent.children.begin() + static_cast<std::ptrdiff_t>(index));
  return removed;
}

// Depth first in child order, returning the first match, so with duplicate ids the earlier one
// wins; the root's own id is never compared.
MenuNodePtr findById(const MenuNode& root, std::string_view id) {
  for (const MenuNodePtr& child : root.children) {
    if (child->id == id) return child;
    if (MenuNodePtr below = findById(*child, id)) return below;
  }
  return nullptr;
}

}  // namespace lockvale::shell::bridge
