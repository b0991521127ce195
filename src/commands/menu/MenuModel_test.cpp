#include "commands/menu/MenuModel.h"

#include <gtest/gtest.h>

namespace lockvale::commands {
namespace {

MenuNodePtr node(MenuKind kind, std::string id) {
  auto made = std::make_shared<MenuNode>();
  made->kind = kind;
  made->id = std::move(id);
  return made;
}

std::vector<std::string> idsOf(const MenuNode& parent) {
  std::vector<std::string> ids;
  for (const MenuNodePtr& child : parent.children) ids.push_back(child->id);
  return ids;
}

class MenuTree : public testing::Test {
 protected:
  MenuNodePtr menu = node(MenuKind::Menu, "root");
  MenuNodePtr file = node(MenuKind::Submenu, "file");
  MenuNodePtr open = node(MenuKind::Item, "open");
  MenuNodePtr quit = node(MenuKind::Item, "quit");
};

TEST_F(MenuTree, InsertsAtEveryPositionInOrder) {
  ASSERT_TRUE(insertChild(*menu, 0, quit).ok());
  ASSERT_TRUE(insertChild(*menu, 0, open).ok());                              // prepend
  ASSERT_TRUE(insertChild(*menu, 1, file).ok());                              // middle
  ASSERT_TRUE(insertChild(*menu, 3, node(MenuKind::Separator, "sep")).ok());  // append
  EXPECT_EQ(idsOf(*menu), (std::vector<std::string>{"open", "file", "quit", "sep"}));
  EXPECT_FALSE(insertChild(*menu, 5, node(MenuKind::Item, "late")).ok());
}

TEST_F(MenuTree, RefusesShapesThatCannotBeShown) {
  ASSERT_TRUE(insertChild(*menu, 0, file).ok());
  ASSERT_TRUE(insertChild(*file, 0, open).ok());
  // Items hold nothing; menus are never children.
  EXPECT_FALSE(insertChild(*open, 0, quit).ok());
  EXPECT_FALSE(insertChild(*file, 1, node(MenuKind::Menu, "other")).ok());
  // A submenu inside itself, directly or through a descendant, would draw forever.
  EXPECT_FALSE(insertChild(*file, 1, file).ok());
  auto inner = node(MenuKind::Submenu, "inner");
  ASSERT_TRUE(insertChild(*file, 1, inner).ok());
  EXPECT_FALSE(insertChild(*inner, 0, file).ok());
  EXPECT_EQ(idsOf(*inner), std::vector<std::string>{});
}

TEST_F(MenuTree, RemovesByItemAndByPosition) {
  ASSERT_TRUE(insertChild(*menu, 0, open).ok());
  ASSERT_TRUE(insertChild(*menu, 1, quit).ok());
  ASSERT_TRUE(insertChild(*menu, 2, file).ok());
  ASSERT_TRUE(removeChild(*menu, *quit).ok());
  EXPECT_FALSE(removeChild(*menu, *quit).ok());
  Result<MenuNodePtr> removed = removeChildAt(*menu, 1);
  ASSERT_TRUE(removed.ok());
  EXPECT_EQ((*removed)->id, "file");
  EXPECT_FALSE(removeChildAt(*menu, 1).ok());
  EXPECT_EQ(idsOf(*menu), std::vector<std::string>{"open"});
}

TEST_F(MenuTree, FindsItemsAtAnyDepthButNotTheRoot) {
  ASSERT_TRUE(insertChild(*menu, 0, file).ok());
  ASSERT_TRUE(insertChild(*file, 0, open).ok());
  ASSERT_TRUE(insertChild(*menu, 1, quit).ok());
  EXPECT_EQ(findById(*menu, "open"), open);
  EXPECT_EQ(findById(*menu, "quit"), quit);
  EXPECT_EQ(findById(*menu, "root"), nullptr);
  EXPECT_EQ(findById(*menu, "missing"), nullptr);
}

// A chain of `levels` submenus, each inserted into the one before; the
// first is returned last in the list.
std::vector<MenuNodePtr> submenuChain(int levels, const std::string& name) {
  std::vector<MenuNodePtr> chain;
  for (int i = 0; i < levels; ++i) {
    chain.push_back(node(MenuKind::Submenu, name + std::to_string(i)));
    if (i > 0) {
      EXPECT_TRUE(insertChild(*chain[i - 1], 0, chain[i]).ok()) << name << i;
    }
  }
  return chain;
}

TEST(MenuDepth, EveryWayOfGrowingATreeStopsAtSixteenSteps) {
  // Grown one append at a time from the top: 16 steps down are fine, 17 not.
  MenuNodePtr root = node(MenuKind::Menu, "root");
  std::vector<MenuNodePtr> chain = submenuChain(kMaxMenuDepth, "s");
  ASSERT_TRUE(insertChild(*root, 0, chain.front()).ok());
  EXPECT_EQ(nestingBelow(*root), kMaxMenuDepth);
  Result<void> tooDeep = insertChild(*chain.back(), 0, node(MenuKind::Item, "x"));
  ASSERT_FALSE(tooDeep.ok());
  EXPECT_EQ(tooDeep.error().text, "menus nest deeper than 16 levels");
  EXPECT_TRUE(insertChild(*chain[kMaxMenuDepth - 2], 0, node(MenuKind::Item, "fits")).ok());

  // A finished subtree put under a menu that already sits deep: the two
  // depths add up.
  std::vector<MenuNodePtr> upper = submenuChain(10, "u");
  std::vector<MenuNodePtr> lower = submenuChain(7, "l");
  ASSERT_TRUE(insertChild(*root, 1, upper.front()).ok());
  EXPECT_EQ(nestingAbove(*upper.back()), 10);
  EXPECT_FALSE(insertChild(*upper.back(), 0, lower.front()).ok());
  EXPECT_TRUE(insertChild(*upper.back(), 0, lower[1]).ok());  // 10 + 1 + 5 steps
  EXPECT_EQ(nestingBelow(*root), kMaxMenuDepth);
}

TEST(MenuDepth, ASharedSubmenuIsBoundByItsDeepestPlace) {
  MenuNodePtr shallow = node(MenuKind::Menu, "shallow");
  MenuNodePtr deep = node(MenuKind::Menu, "deep");
  std::vector<MenuNodePtr> chain = submenuChain(kMaxMenuDepth - 1, "c");
  ASSERT_TRUE(insertChild(*deep, 0, chain.front()).ok());
  MenuNodePtr shared = node(MenuKind::Submenu, "shared");
  ASSERT_TRUE(insertChild(*shallow, 0, shared).ok());
  ASSERT_TRUE(insertChild(*chain.back(), 0, shared).ok());  // 16 steps below `deep`
  EXPECT_EQ(nestingAbove(*shared), kMaxMenuDepth);
  // An item added through the shallow menu's handle would still hang 17 steps below `deep`.
  EXPECT_FALSE(insertChild(*shared, 0, node(MenuKind::Item, "x")).ok());

  // Taken out of the deep place, or with the deep menu gone, it has room again.
  ASSERT_TRUE(removeChild(*chain.back(), *shared).ok());
  EXPECT_EQ(nestingAbove(*shared), 1);
  ASSERT_TRUE(insertChild(*chain.back(), 0, shared).ok());
  ASSERT_TRUE(removeChildAt(*chain.back(), 0).ok());
  EXPECT_EQ(nestingAbove(*shared), 1);
  ASSERT_TRUE(insertChild(*chain.back(), 0, shared).ok());
  deep.reset();
  chain.clear();
  EXPECT_EQ(nestingAbove(*shared), 1);
  EXPECT_EQ(shared->parents, std::vector<MenuNode*>{shallow.get()});
  EXPECT_TRUE(insertChild(*shared, 0, node(MenuKind::Item, "x")).ok());
}

TEST(MenuDepth, ItemsInSeveralPlacesOfOneMenuAreCountedPerPlace) {
  MenuNodePtr menu = node(MenuKind::Menu, "root");
  MenuNodePtr twice = node(MenuKind::Submenu, "twice");
  ASSERT_TRUE(insertChild(*menu, 0, twice).ok());
  ASSERT_TRUE(insertChild(*menu, 1, twice).ok());
  ASSERT_TRUE(removeChildAt(*menu, 0).ok());
  // Still held once: a later cycle check and depth walk must still see it.
  EXPECT_EQ(twice->parents, std::vector<MenuNode*>{menu.get()});
  EXPECT_EQ(nestingAbove(*twice), 1);
}

// Puts `child` into `parent` past insertChild, which would refuse shapes
// this large: the walks must cope with whatever a model holds.
void attachByHand(MenuNode& parent, const MenuNodePtr& child) {
  parent.children.push_back(child);
  child->parents.push_back(&parent);
}

// Sixteen levels, each holding the level below 40 times: 40^16 paths, yet
// every walk visits each node once and ends.
TEST(MenuDepth, MuchSharedMenusAreWalkedOncePerNode) {
  std::vector<MenuNodePtr> levels{node(MenuKind::Item, "leaf")};
  for (int level = 1; level <= kMaxMenuDepth; ++level) {
    MenuNodePtr next = node(level == kMaxMenuDepth ? MenuKind::Menu : MenuKind::Submenu, "l" + std::to_string(level));
    for (int copy = 0; copy < 40; ++copy) attachByHand(*next, levels.back());
    levels.push_back(next);
  }
  const MenuNode& top = *levels.back();
  EXPECT_EQ(nestingBelow(top), kMaxMenuDepth);
  EXPECT_EQ(nestingAbove(*levels.front()), kMaxMenuDepth);
  EXPECT_EQ(findById(top, "missing"), nullptr);
  EXPECT_EQ(findById(top, "leaf"), levels.front());
  EXPECT_TRUE(containsNode(top, *levels.front()));
  // l9 holds l3 along 40^6 paths: the cycle is found all the same.
  Result<void> cycle = insertChild(*levels[3], 0, levels[9]);
  ASSERT_FALSE(cycle.ok());
  EXPECT_EQ(cycle.error().text, "a submenu cannot be put inside itself");
  // An item for l1 would be drawn at 40^15 places in the top menu.
  Result<void> tooMany = insertChild(*levels[1], 0, node(MenuKind::Item, "more"));
  ASSERT_FALSE(tooMany.ok());
  EXPECT_EQ(tooMany.error().text, "a menu would draw more than 10000 items");
}

// Items drawn, counted per place: a submenu held twice draws its items twice.
TEST(MenuBreadth, SharedSubmenusCountOncePerPlace) {
  MenuNodePtr menu = node(MenuKind::Menu, "root");
  MenuNodePtr shared = node(MenuKind::Submenu, "shared");
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(insertChild(*shared, 0, node(MenuKind::Item, "i" + std::to_string(i))).ok());
  ASSERT_TRUE(insertChild(*menu, 0, shared).ok());
  ASSERT_TRUE(insertChild(*menu, 1, shared).ok());
  ASSERT_TRUE(insertChild(*menu, 2, node(MenuKind::Item, "alone")).ok());
  EXPECT_EQ(shared->drawnBelow, 3u);
  EXPECT_EQ(menu->drawnBelow, 2 * (1 + 3) + 1u);
}

// A page that doubles a submenu level by level would make the program draw
// 2^16 items for 17 nodes: every way of growing a menu stops at the limit.
TEST(MenuBreadth, NoMenuComesToDrawMoreThanTheLimit) {
  struct Case {
    const char* how;
    bool holdFirst;  // the chain hangs in a menu before it is grown
  };
  for (const Case& c : {Case{"grown detached, then put in a menu", false}, Case{"grown inside a menu", true}}) {
    SCOPED_TRACE(c.how);
    MenuNodePtr menu = node(MenuKind::Menu, "root");
    std::vector<MenuNodePtr> levels{node(MenuKind::Submenu, "l0")};
    ASSERT_TRUE(insertChild(*levels[0], 0, node(MenuKind::Item, "leaf")).ok());
    if (c.holdFirst) ASSERT_TRUE(insertChild(*menu, 0, levels[0]).ok());
    // Each level holds the next one twice (detached: each new level is put
    // above the last), so the drawn items about double with every level
    // until the insert that would pass the limit is refused.
    Result<void> refused = success();
    for (int level = 1; level < kMaxMenuDepth && refused.ok(); ++level) {
      MenuNodePtr next = node(MenuKind::Submenu, "l" + std::to_string(level));
      if (c.holdFirst) {
        // Growing from the bottom: the new level goes under the lowest one.
        refused = insertChild(*levels.back(), 0, next);
        if (refused.ok()) refused = insertChild(*next, 0, node(MenuKind::Item, "leaf" + std::to_string(level)));
        if (refused.ok()) refused = insertChild(*levels.back(), 1, next);
      } else {
        refused = insertChild(*next, 0, levels.back());
        if (refused.ok()) refused = insertChild(*next, 1, levels.back());
      }
      levels.push_back(next);
    }
    if (!c.holdFirst && refused.ok()) refused = insertChild(*menu, 0, levels.back());
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().text, "a menu would draw more than 10000 items");
    EXPECT_LE(menu->drawnBelow, kMaxDrawnMenuItems);
    for (const MenuNodePtr& level : levels) EXPECT_LE(level->drawnBelow, kMaxDrawnMenuItems);
  }
}

// The limit is on each menu: an item that fits in every menu above it is
// taken, and an exactly full menu takes no more.
TEST(MenuBreadth, TheLimitIsReachedExactlyAndCountsEveryMenuAbove) {
  MenuNodePtr full = node(MenuKind::Menu, "full");
  MenuNodePtr half = node(MenuKind::Submenu, "half");
  for (std::uint64_t i = 0; i < kMaxDrawnMenuItems / 2 - 1; ++i) {
    ASSERT_TRUE(insertChild(*half, half->children.size(), node(MenuKind::Item, "i" + std::to_string(i))).ok());
  }
  ASSERT_TRUE(insertChild(*full, 0, half).ok());
  ASSERT_TRUE(insertChild(*full, 1, half).ok());  // 2 * (1 + 4999) = 10000
  EXPECT_EQ(full->drawnBelow, kMaxDrawnMenuItems);
  EXPECT_FALSE(insertChild(*full, 2, node(MenuKind::Item, "one more")).ok());
  // Through the submenu it would be drawn twice in `full`; a second menu that
  // holds the submenu once does not make room.
  MenuNodePtr other = node(MenuKind::Menu, "other");
  ASSERT_TRUE(insertChild(*other, 0, half).ok());
  EXPECT_FALSE(insertChild(*half, 0, node(MenuKind::Item, "through half")).ok());
  // With one place in `full` gone there is room again, in both menus.
  ASSERT_TRUE(removeChildAt(*full, 1).ok());
  EXPECT_TRUE(insertChild(*half, 0, node(MenuKind::Item, "through half")).ok());
  EXPECT_EQ(full->drawnBelow, 1 + kMaxDrawnMenuItems / 2);
}

// The walks keep their own lists: a chain far longer than any menu may be
// (put together by hand, past insertChild) is measured without recursing.
TEST(MenuDepth, WalksDoNotRecurse) {
  constexpr int kLength = 200000;
  std::vector<MenuNodePtr> chain;
  for (int i = 0; i < kLength; ++i) {
    chain.push_back(node(MenuKind::Submenu, "n" + std::to_string(i)));
    if (i > 0) {
      chain[i - 1]->children.push_back(chain[i]);
      chain[i]->parents.push_back(chain[i - 1].get());
    }
  }
  EXPECT_EQ(nestingBelow(*chain.front()), kLength - 1);
  EXPECT_EQ(nestingAbove(*chain.back()), kLength - 1);
  EXPECT_EQ(findById(*chain.front(), "n" + std::to_string(kLength - 1)), chain.back());
  EXPECT_TRUE(containsNode(*chain.front(), *chain.back()));
  // Taken apart from the bottom, so no destructor runs another.
  for (int i = kLength - 1; i > 0; --i) chain[i - 1]->children.clear();
}

TEST(MenuNames, KindsAndPredefinedItemsRoundTrip) {
  for (const char* name : {"menu", "submenu", "item", "check", "icon", "separator", "predefined"}) {
    std::optional<MenuKind> kind = menuKindFromName(name);
    ASSERT_TRUE(kind) << name;
    EXPECT_EQ(menuKindName(*kind), name);
  }
  EXPECT_FALSE(menuKindFromName("Menu"));
  EXPECT_EQ(predefinedDefaultText(*predefinedActionFromName("select_all")), "Select All");
  EXPECT_FALSE(predefinedActionFromName("services"));
}

}  // namespace
}  // namespace lockvale::commands
