#include "permissions/PagePermissionSet.h"

#include <gtest/gtest.h>

#include <set>
#include <utility>

#include "permissions/Admission.h"

namespace lockvale::permissions {
namespace {

// The table's one statement of how many commands each family admits.
TEST(AdmittedCommandKeys, FamiliesAppearOnceInOrderWithTheirCounts) {
  const std::vector<std::pair<std::string, std::size_t>> expected = {
      {"app", 7},      {"event", 4}, {"image", 5},   {"menu", 22},   {"path", 8},
      {"resource", 1}, {"tray", 11}, {"webview", 4}, {"window", 26}, {"opener", 1}};
  std::vector<std::pair<std::string, std::size_t>> seen;
  for (const std::string& key : admittedCommandKeys()) {
    const CommandKey parts = splitCommandKey(key);
    ASSERT_TRUE(parts.isFamilyCommand()) << key;
    ASSERT_FALSE(parts.command.empty()) << key;
    if (seen.empty() || seen.back().first != parts.family) seen.emplace_back(parts.family, 0);
    ++seen.back().second;
  }
  EXPECT_EQ(seen, expected);
  const std::set<std::string> distinct(admittedCommandKeys().begin(), admittedCommandKeys().end());
  EXPECT_EQ(distinct.size(), admittedCommandKeys().size()) << "a key is listed twice";
}

TEST(AdmittedCommandKeys, HoldsTheTellingCommandsAndNoneThatChangeWindows) {
  const std::set<std::string> keys(admittedCommandKeys().begin(), admittedCommandKeys().end());
  for (const char* key : {"app/name", "app/version", "app/identifier", "opener/open", "window/toggle_maximize",
                          "image/from_path", "tray/new", "path/resolve_directory"}) {
    EXPECT_EQ(keys.count(key), 1u) << key;
  }
  for (const char* key :
       {"window/close", "window/hide", "window/show", "window/set_title", "window/maximize", "window/start_dragging",
        "window/create", "webview/create_webview", "webview/set_webview_zoom", "opener/execute", "app/app_show",
        "app/default_window_icon", "channel/fetch"}) {
    EXPECT_EQ(keys.count(key), 0u) << key;
  }
}

TEST(BuildPagePermissionSet, OneLocalMainGrantPerKey) {
  const Result<PagePermissionSet> built = buildPagePermissionSet();
  ASSERT_TRUE(built.ok()) << built.error().text;
  EXPECT_TRUE(built->denied.empty());
  EXPECT_FALSE(built->checkApplicationCommands);
  ASSERT_EQ(built->allowed.size(), admittedCommandKeys().size());
  for (const std::string& key : admittedCommandKeys()) {
    const auto entry = built->allowed.find(key);
    ASSERT_NE(entry, built->allowed.end()) << key;
    ASSERT_EQ(entry->second.size(), 1u) << key;
    const CommandGrant& grant = entry->second.front();
    EXPECT_EQ(grant.originKind, CommandGrant::OriginKind::Local) << key;
    EXPECT_EQ(grant.windowLabelPatterns, std::vector<std::string>{"main"}) << key;
    EXPECT_TRUE(grant.webviewLabelPatterns.empty()) << key;
    EXPECT_TRUE(grant.remoteUrlPattern.empty()) << key;
    EXPECT_FALSE(grant.scope.has_value()) << key;
  }
}

}  // namespace
}  // namespace lockvale::permissions
