/*
 * Exercises menu tree edits on a fixture of a root menu, a file submenu and two items, and checks
 * that kind and predefined action names map both ways.
 */
#include "shell/bridge/MenuModel.h"

#include <gtest/gtest.h>

namespace lockvale::shell::bridge {
namespace {

// Each node starts with no children, so every test builds its own tree from unlinked fixture
// nodes.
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
  ASSERT_TRUE(insertChild(*menu, 0, open).ok());       // prepend
  ASSERT_TRUE(insertChild(*menu, 1, file).ok());       // middle
  // Position 3 equals the child count, so this appends; 5 is then past the end of four items and
  // refused.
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
  // inner already sits inside file, so putting file into inner would close a cycle through a
  // descendant; the refusal leaves inner empty.
  EXPECT_FALSE(insertChild(*inner, 0, file).ok());
  EXPECT_EQ(idsOf(*inner), std::vector<std::string>{});
}

TEST_F(MenuTree, RemovesByItemAndByPosition) {
  ASSERT_TRUE(insertChild(*menu, 0, open).ok());
  ASSERT_TRUE(insertChild(*menu, 1, quit).ok());
  ASSERT_TRUE(insertChild(*menu, 2, file).ok());
  ASSERT_TRUE(removeChild(*menu, *quit).ok());
  // The node is matched by address and is no longer in the menu, so the second removal fails.
  EXPECT_FALSE(removeChild(*menu, *quit).ok());
  // With quit gone the list is open, file, so position 1 is file; a second removal at 1 is then
  // out of range.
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
  // Only descendants are compared, never the root itself.
  EXPECT_EQ(findById(*menu, "root"), nullptr);
  EXPECT_EQ(findById(*menu, "missing"), nullptr);
}

TEST(MenuNames, KindsAndPredefinedItemsRoundTrip) {
  for (const char* name : {"menu", "submenu", "item", "check", "icon", "separator", "predefined"}) {
    std::optional<MenuKind> kind = menuKindFromName(name);
    ASSERT_TRUE(kind) << name;
    EXPECT_EQ(menuKindName(*kind), name);
  }
  // Names match exactly, so a capitalised kind is unknown.
  EXPECT_FALSE(menuKindFromName("Menu"));
  EXPECT_EQ(predefinedDefaultText(*predefinedActionFromName("select_all")), "Select All");
  // services has no entry in the predefined table.
  EXPECT_FALSE(predefinedActionFromName("services"));
}

}  // namespace
}  // namespace lockvale::shell::bridge
