#include "commands/menu/MenuModel.h"

#include <algorithm>
#include <array>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace lockvale::commands {
namespace {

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

namespace {

void forgetParent(MenuNode& child, const MenuNode& parent) {
  auto found = std::find(child.parents.begin(), child.parents.end(), &parent);
  if (found != child.parents.end()) child.parents.erase(found);
}

}  // namespace

MenuNode::~MenuNode() {
  for (const MenuNodePtr& child : children) forgetParent(*child, *this);
}

namespace {

// The longest chain of steps from `start` along `next` (a node's items, or the
// menus holding it), each node worked out once: a depth-first walk on a stack
// of its own, so a deep or much-shared menu costs heap, not call stack.
template <typename Next>
int longestChain(const MenuNode& start, Next next) {
  std::unordered_map<const MenuNode*, int> chainOf;
  struct Frame {
    const MenuNode* node;
    std::size_t nextIndex;
  };
  std::vector<Frame> pending{{&start, 0}};
  while (!pending.empty()) {
    const MenuNode* node = pending.back().node;
    const auto& following = next(*node);
    if (pending.back().nextIndex < following.size()) {
      const MenuNode* step = &*following[pending.back().nextIndex++];
      if (!chainOf.contains(step)) pending.push_back({step, 0});
      continue;
    }
    int longest = 0;
    for (const auto& step : following) longest = std::max(longest, chainOf[&*step] + 1);
    chainOf[node] = longest;
    pending.pop_back();
  }
  return chainOf[&start];
}

// The places a node has below itself and each menu above it.
using PlacesAbove = std::vector<std::pair<MenuNode*, std::uint64_t>>;

// How many places `node` has below itself and each menu above it, counting
// every path: worked out in one pass over the menus above, each taken after
// every menu it holds on the way (the reverse of a depth-first finishing
// order along the holders).
PlacesAbove placesAbove(MenuNode& node) {
  std::vector<MenuNode*> finished;
  std::unordered_set<const MenuNode*> seen{&node};
  struct Frame {
    MenuNode* node;
    std::size_t nextIndex;
  };
  std::vector<Frame> pending{{&node, 0}};
  while (!pending.empty()) {
    Frame& top = pending.back();
    if (top.nextIndex < top.node->parents.size()) {
      MenuNode* holder = top.node->parents[top.nextIndex++];
      if (seen.insert(holder).second) pending.push_back({holder, 0});
      continue;
    }
    finished.push_back(top.node);
    pending.pop_back();
  }
  // Counts stop just past the limit: anything past it is refused alike, and a
  // model put together past insertChild could hold more paths than 64 bits count.
  constexpr std::uint64_t ceiling = kMaxDrawnMenuItems + 1;
  std::unordered_map<const MenuNode*, std::uint64_t> places{{&node, 1}};
  PlacesAbove result;
  for (auto at = finished.rbegin(); at != finished.rend(); ++at) {
    const std::uint64_t mine = places[*at];
    result.emplace_back(*at, mine);
    for (MenuNode* holder : (*at)->parents) places[holder] = std::min(places[holder] + mine, ceiling);
  }
  return result;
}

// The items drawn for `child` at one place: its own item and everything below.
std::uint64_t drawnWithItself(const MenuNode& child) { return 1 + child.drawnBelow; }

bool drawnCountFits(const PlacesAbove& placesOfParent, std::uint64_t added) {
  for (const auto& [menu, places] : placesOfParent) {
    // Neither factor is past the limit by more than one, so the product
    // cannot overflow.
    if (menu->drawnBelow + places * added > kMaxDrawnMenuItems) return false;
  }
  return true;
}

// Every menu from the parent up gains a child's drawn items at each place the
// parent has in it, or loses them.
void addDrawn(const PlacesAbove& placesOfParent, std::uint64_t drawn) {
  for (const auto& [menu, places] : placesOfParent) menu->drawnBelow += places * drawn;
}

void subtractDrawn(const PlacesAbove& placesOfParent, std::uint64_t drawn) {
  for (const auto& [menu, places] : placesOfParent) menu->drawnBelow -= places * drawn;
}

}  // namespace

int nestingBelow(const MenuNode& node) {
  return longestChain(node, [](const MenuNode& at) -> const std::vector<MenuNodePtr>& { return at.children; });
}

int nestingAbove(const MenuNode& node) {
  return longestChain(node, [](const MenuNode& at) -> const std::vector<MenuNode*>& { return at.parents; });
}

bool containsNode(const MenuNode& ancestor, const MenuNode& node) {
  std::unordered_set<const MenuNode*> seen{&ancestor};
  std::vector<const MenuNode*> pending{&ancestor};
  while (!pending.empty()) {
    const MenuNode* at = pending.back();
    pending.pop_back();
    if (at == &node) return true;
    for (const MenuNodePtr& child : at->children) {
      if (seen.insert(child.get()).second) pending.push_back(child.get());
    }
  }
  return false;
}

Result<void> insertChild(MenuNode& parent, std::size_t index, MenuNodePtr child) {
  if (!child) return Error{"no item to insert"};
  if (!holdsItems(parent.kind)) return Error{"a " + std::string(menuKindName(parent.kind)) + " holds no items"};
  if (child->kind == MenuKind::Menu) return Error{"a menu cannot be an item of another menu; use a submenu"};
  if (index > parent.children.size()) {
    return Error{"position " + std::to_string(index) + " is past the end of a menu of " +
                 std::to_string(parent.children.size()) + " items"};
  }
  if (containsNode(*child, parent)) return Error{"a submenu cannot be put inside itself"};
  if (nestingAbove(parent) + 1 + nestingBelow(*child) > kMaxMenuDepth) {
    return Error{"menus nest deeper than " + std::to_string(kMaxMenuDepth) + " levels"};
  }
  const PlacesAbove placesOfParent = placesAbove(parent);
  if (!drawnCountFits(placesOfParent, drawnWithItself(*child))) {
    return Error{"a menu would draw more than " + std::to_string(kMaxDrawnMenuItems) + " items"};
  }
  addDrawn(placesOfParent, drawnWithItself(*child));
  child->parents.push_back(&parent);
  parent.children.insert(parent.children.begin() + static_cast<std::ptrdiff_t>(index), std::move(child));
  return success();
}

Result<MenuNodePtr> removeChildAt(MenuNode& parent, std::size_t index) {
  if (index >= parent.children.size()) {
    return Error{"position " + std::to_string(index) + " is outside a menu of " +
                 std::to_string(parent.children.size()) + " items"};
  }
  MenuNodePtr removed = parent.children[index];
  subtractDrawn(placesAbove(parent), drawnWithItself(*removed));
  forgetParent(*removed, parent);
  parent.children.erase(parent.children.begin() + static_cast<std::ptrdiff_t>(index));
  return removed;
}

Result<void> removeChild(MenuNode& parent, const MenuNode& child) {
  auto found = std::find_if(parent.children.begin(), parent.children.end(),
                            [&child](const MenuNodePtr& node) { return node.get() == &child; });
  if (found == parent.children.end()) return Error{"the item is not in this menu"};
  // The position was just found, so removing at it cannot fail.
  (void)removeChildAt(parent, static_cast<std::size_t>(found - parent.children.begin()));
  return success();
}

MenuNodePtr findById(const MenuNode& root, std::string_view id) {
  // Depth first and in order, as a page reads its menu; a submenu shared by
  // several places is searched once.
  std::unordered_set<const MenuNode*> searched;
  struct Frame {
    const MenuNode* node;
    std::size_t nextIndex;
  };
  std::vector<Frame> pending{{&root, 0}};
  while (!pending.empty()) {
    Frame& top = pending.back();
    if (top.nextIndex == top.node->children.size()) {
      pending.pop_back();
      continue;
    }
    const MenuNodePtr& child = top.node->children[top.nextIndex++];
    if (child->id == id) return child;
    if (searched.insert(child.get()).second) pending.push_back({child.get(), 0});
  }
  return nullptr;
}

}  // namespace lockvale::commands
