// The menu family run against an application on a private display: how deep
// pages may nest menus, whichever command builds the tree, and drawing the
// deepest tree allowed.

#include <gtest/gtest.h>

#include "commands/CommandFamilies.h"
#include "commands/CommandTestShell_test.h"
#include "commands/menu/MenuFamily.h"

namespace lockvale::commands {
namespace {

using nlohmann::json;

constexpr int kMaxDepth = 16;
constexpr const char* kTooDeep = "menus nest deeper than 16 levels";

class MenuFamilyTest : public testing::Test {
 protected:
  std::unique_ptr<shell::Shell> shell = testShell();
  std::shared_ptr<PageMenus> menus = std::make_shared<PageMenus>(*shell);
  bridge::CommandFamily family = menuCommands(*shell, menus);

  std::int64_t make(const json& description) {
    Result<json> rid = runCommand(family, "new", description);
    EXPECT_TRUE(rid.ok()) << (rid.ok() ? "" : rid.error().text);
    return rid.ok() ? rid->get<std::int64_t>() : 0;
  }

  // A menu holding a chain of `submenus` submenus, one put into the next by
  // menu/append; the rids from the top menu down.
  std::vector<std::int64_t> appendedChain(int submenus) {
    std::vector<std::int64_t> rids{make({{"kind", "menu"}})};
    for (int i = 0; i < submenus; ++i) {
      rids.push_back(make({{"kind", "submenu"}, {"text", "level " + std::to_string(i + 1)}}));
      Result<json> appended = runCommand(family, "append", {{"rid", rids[i]}, {"items", rids[i + 1]}});
      EXPECT_TRUE(appended.ok()) << i << ": " << (appended.ok() ? "" : appended.error().text);
    }
    return rids;
  }
};

struct GrowCase {
  const char* name;
  const char* command;
  // The arguments that put `item` into `into`.
  json (*args)(std::int64_t into, std::int64_t item);
};

class DeepestMenu : public MenuFamilyTest, public testing::WithParamInterface<GrowCase> {};

// The menu holds 16 levels of submenus already: one more step down is
// refused by every command that puts an item into a menu, and the menu is
// left as it was.
TEST_P(DeepestMenu, RefusesOneMoreLevelFromEveryCommand) {
  std::vector<std::int64_t> chain = appendedChain(kMaxDepth);
  const std::int64_t deepest = chain.back();
  const std::int64_t item = make({{"kind", "item"}, {"id", "too-deep"}});
  Result<json> grown = runCommand(family, GetParam().command, GetParam().args(deepest, item));
  ASSERT_FALSE(grown.ok());
  EXPECT_EQ(grown.error().text, kTooDeep);
  EXPECT_EQ(*runCommand(family, "items", {{"rid", deepest}}), json::array());
  EXPECT_EQ(*runCommand(family, "get", {{"rid", chain.front()}, {"id", "too-deep"}}), json(nullptr));
  // One level up there is still room.
  EXPECT_TRUE(runCommand(family, GetParam().command, GetParam().args(chain[kMaxDepth - 1], item)).ok());
}

INSTANTIATE_TEST_SUITE_P(Commands, DeepestMenu,
                         testing::Values(GrowCase{"append", "append",
                                                  [](std::int64_t into, std::int64_t item) {
                                                    return json{{"rid", into}, {"items", item}};
                                                  }},
                                         GrowCase{"prepend", "prepend",
                                                  [](std::int64_t into, std::int64_t item) {
                                                    return json{{"rid", into}, {"items", json::array({item})}};
                                                  }},
                                         GrowCase{"insert", "insert",
                                                  [](std::int64_t into, std::int64_t item) {
                                                    return json{{"rid", into}, {"items", item}, {"position", 0}};
                                                  }}),
                         [](const testing::TestParamInfo<GrowCase>& info) { return info.param.name; });

TEST_F(MenuFamilyTest, ANewMenuCountsTheDepthOfTheItemsItTakesByRid) {
  // Fifteen levels below a submenu; wrapped in a new menu that is sixteen,
  // wrapped once more it is seventeen.
  std::vector<std::int64_t> inner = appendedChain(kMaxDepth - 1);
  const std::int64_t top = inner[1];  // the first submenu, 14 levels below it
  const std::int64_t fits = make({{"kind", "submenu"}, {"items", {top}}});
  EXPECT_NE(fits, 0);
  Result<json> tooDeep =
      runCommand(family, "new", {{"kind", "menu"}, {"items", {{{"kind", "submenu"}, {"items", {fits}}}}}});
  ASSERT_FALSE(tooDeep.ok());
  EXPECT_EQ(tooDeep.error().text, kTooDeep);
}

TEST_F(MenuFamilyTest, AnItemSharedWithADeepMenuIsBoundThere) {
  std::vector<std::int64_t> chain = appendedChain(kMaxDepth);
  const std::int64_t shallow = make({{"kind", "menu"}});
  const std::int64_t shared = chain.back();  // the 16th level of the chain
  ASSERT_TRUE(runCommand(family, "append", {{"rid", shallow}, {"items", shared}}).ok());
  // Through the shallow menu's handle it would still be the 17th level of the deep one.
  const std::int64_t item = make({{"kind", "item"}});
  Result<json> grown = runCommand(family, "append", {{"rid", shared}, {"items", item}});
  ASSERT_FALSE(grown.ok());
  EXPECT_EQ(grown.error().text, kTooDeep);
}

TEST_F(MenuFamilyTest, TheDeepestMenuAllowedIsDrawnWholeWithItsItems) {
  std::vector<std::int64_t> chain = appendedChain(kMaxDepth - 1);
  const std::int64_t leaf = make({{"kind", "item"}, {"id", "leaf"}, {"text", "At the bottom"}});
  ASSERT_TRUE(runCommand(family, "append", {{"rid", chain.back()}, {"items", leaf}}).ok());

  Result<MenuNodePtr> top = menuNodeById(*shell, chain.front());
  ASSERT_TRUE(top.ok());
  GtkWidget* menu = g_object_ref_sink(menus->drawMenu(*top));
  GtkWidget* shell = menu;
  int levels = 0;
  while (shell) {
    GList* items = gtk_container_get_children(GTK_CONTAINER(shell));
    ASSERT_EQ(g_list_length(items), 1u) << "level " << levels;
    GtkWidget* item = GTK_WIDGET(items->data);
    g_list_free(items);
    EXPECT_TRUE(gtk_widget_get_visible(item)) << "level " << levels;
    shell = gtk_menu_item_get_submenu(GTK_MENU_ITEM(item));
    ++levels;
  }
  EXPECT_EQ(levels, kMaxDepth);
  gtk_widget_destroy(menu);
  g_object_unref(menu);
}

}  // namespace
}  // namespace lockvale::commands
