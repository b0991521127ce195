#pragma once
// Page-built menus as plain data. A page holds each menu and item by resource
// id; GTK widgets are drawn from this model whenever a menu is shown (window
// menu bar, tray, pop-up), so one item may appear in several places and a
// change reaches all of them. No GTK here.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/Result.h"

namespace lockvale::commands {

enum class MenuKind { Menu, Submenu, Item, Check, Icon, Separator, Predefined };

std::optional<MenuKind> menuKindFromName(std::string_view name);
std::string_view menuKindName(MenuKind kind);

// What a predefined item does when activated; its text defaults from it.
enum class PredefinedAction {
  Separator,
  Copy,
  Cut,
  Paste,
  SelectAll,
  Undo,
  Redo,
  Minimize,
  Maximize,
  Fullscreen,
  CloseWindow,
  Quit,
  About,
};

std::optional<PredefinedAction> predefinedActionFromName(std::string_view name);
std::string_view predefinedDefaultText(PredefinedAction action);

// An icon item's picture: a copy of an image's straight RGBA pixels, so the
// page may close the image afterwards.
struct MenuIcon {
  std::vector<std::uint8_t> rgba;
  int width = 0;
  int height = 0;
};

// Menus nest at most this deep: no chain from a menu down to an item has more
// steps, however the tree was put together (described at once, or items
// added to menus that already sit inside others).
inline constexpr int kMaxMenuDepth = 16;

// Drawing a menu makes one widget for each place an item has in it, so a
// submenu shared many times over is drawn as often: sixteen levels that each
// hold the level below twice would be 2^16 widgets for a handful of nodes. No
// menu may come to draw more than this many items.
inline constexpr std::uint64_t kMaxDrawnMenuItems = 10000;

struct MenuNode {
  MenuNode() = default;
  // Nodes are shared, never copied: the parents of a node's items point at it.
  MenuNode(const MenuNode&) = delete;
  MenuNode& operator=(const MenuNode&) = delete;
  ~MenuNode();

  MenuKind kind = MenuKind::Item;
  std::string id;  // reported on activation; unique per process for page nodes
  std::string text;
  bool enabled = true;
  bool checked = false;                    // Check items
  std::optional<std::string> accelerator;  // GTK accelerator text, already converted
  std::optional<PredefinedAction> predefined;
  std::optional<MenuIcon> icon;                     // Icon items
  std::vector<std::shared_ptr<MenuNode>> children;  // Menu and Submenu only
  long long resourceId = 0;                         // the page's handle of this node
  // The menus that hold this node, once for each place it has in them. Kept
  // by insertChild and the removals; a parent takes itself out when it goes.
  std::vector<MenuNode*> parents;
  // The item widgets that drawing this node's items makes (not the node
  // itself), every place of a shared submenu counted. Kept by insertChild and
  // the removals, which keep it within kMaxDrawnMenuItems.
  std::uint64_t drawnBelow = 0;
};

using MenuNodePtr = std::shared_ptr<MenuNode>;

bool holdsItems(MenuKind kind);

// Inserting `child` at `index` (== size appends) refuses: a parent that holds
// no items, a top-level menu as child, an index past the end, a child that
// already contains the parent (a cycle), and a child whose own nesting, below
// the deepest place of the parent in any menu, would go past kMaxMenuDepth,
// and a child that would make a menu above the parent draw more than
// kMaxDrawnMenuItems items.
Result<void> insertChild(MenuNode& parent, std::size_t index, MenuNodePtr child);

// Removes the first occurrence of `child`; an error when it is not there.
Result<void> removeChild(MenuNode& parent, const MenuNode& child);
Result<MenuNodePtr> removeChildAt(MenuNode& parent, std::size_t index);

// Depth-first search below `root` (not root itself) for the item with that id.
MenuNodePtr findById(const MenuNode& root, std::string_view id);

// Whether `node` is `ancestor` or lies somewhere below it.
bool containsNode(const MenuNode& ancestor, const MenuNode& node);

// Steps of the longest chain from `node` down to an item, and from the top of
// any menu that holds it down to `node`. None of these walks recurses, and
// each visits a node shared by many menus once.
int nestingBelow(const MenuNode& node);
int nestingAbove(const MenuNode& node);

}  // namespace lockvale::commands
