/*
 * Exercises WebContextRegistry on private instances rather than the process-wide one, so each test
 * starts with no entries and no context yet created. It checks what acquire set up by reading the
 * engine's own view of each context: the data manager's directories, whether it is ephemeral, and
 * its automation flag.
 */
#include "webview/WebContextRegistry.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace lockvale::webview {
namespace {

// Reads back the directory the context's data manager was built with. A missing manager or
// directory gives an empty string, so EXPECT_EQ compares strings instead of a null pointer.
std::string baseDataDirectory(const WebContextEntry& entry) {
  WebKitWebsiteDataManager* manager = webkit_web_context_get_website_data_manager(entry.context.get());
  const char* directory = manager ? webkit_website_data_manager_get_base_data_directory(manager) : nullptr;
  return directory ? directory : "";
}

std::string baseCacheDirectory(const WebContextEntry& entry) {
  WebKitWebsiteDataManager* manager = webkit_web_context_get_website_data_manager(entry.context.get());
  const char* directory = manager ? webkit_website_data_manager_get_base_cache_directory(manager) : nullptr;
  return directory ? directory : "";
}

TEST(WebContextRegistry, OneContextPerDirectoryWithItsUsers) {
  WebContextRegistry registry;
  WebContextEntry& main = registry.acquire("/tmp/lv-a", "main", false);
  WebContextEntry& again = registry.acquire("/tmp/lv-a", "second", false);
  WebContextEntry& other = registry.acquire("/tmp/lv-b", "third", false);

  // The same directory key finds the existing entry, so both references are one object, whose
  // users list both labels in acquire order.
  EXPECT_EQ(&main, &again);
  EXPECT_EQ(main.users, (std::vector<std::string>{"main", "second"}));
  // A different directory is a different map key and so gets a context of its own.
  EXPECT_NE(main.context.get(), other.context.get());
  EXPECT_EQ(other.users, std::vector<std::string>{"third"});
}

// The context of a view is started ahead of the view under the view's label:
// the label counts once.
TEST(WebContextRegistry, AcquiringAgainUnderTheSameLabelAddsNoSecondUser) {
  WebContextRegistry registry;
  WebContextEntry& early = registry.acquire("/tmp/lv-a", "main", false);
  // acquire finds "main" already among the users and does not append it again; the entry and its
  // address stay the same.
  WebContextEntry& view = registry.acquire("/tmp/lv-a", "main", false);
  EXPECT_EQ(&early, &view);
  EXPECT_EQ(view.users, std::vector<std::string>{"main"});
}

TEST(WebContextRegistry, DataAndCacheLiveDirectlyInTheDirectory) {
  WebContextRegistry registry;
  WebContextEntry& entry = registry.acquire("/tmp/lv-data", "main", false);
  // contextWithDataDirectory passes one path as both the base data directory and the base cache
  // directory.
  EXPECT_EQ(baseDataDirectory(entry), "/tmp/lv-data");
  EXPECT_EQ(baseCacheDirectory(entry), "/tmp/lv-data");
  EXPECT_FALSE(webkit_web_context_is_ephemeral(entry.context.get()));
}

TEST(WebContextRegistry, NoDirectoryGivesTheEngineDefaultContext) {
  WebContextRegistry registry;
  // std::nullopt is its own key in the entries map, distinct from every path, and gets a plain
  // webkit_web_context_new with the engine's default locations.
  WebContextEntry& none = registry.acquire(std::nullopt, "main", false);
  WebContextEntry& named = registry.acquire("/tmp/lv-data", "other", false);
  EXPECT_NE(none.context.get(), named.context.get());
  EXPECT_NE(baseDataDirectory(none), "/tmp/lv-data");
  EXPECT_FALSE(webkit_web_context_is_ephemeral(none.context.get()));
}

TEST(WebContextRegistry, OnlyTheFirstContextOfTheProcessMayAllowAutomation) {
  struct Case {
    bool requested;
    bool firstAllows;
  };
  // Each iteration builds a fresh registry, so its first acquire is the first of that registry.
  // The second acquire asks for automation and is still refused, because an entry was already
  // created.
  for (Case c : {Case{true, true}, Case{false, false}}) {
    WebContextRegistry registry;
    WebContextEntry& first = registry.acquire("/tmp/lv-first", "main", c.requested);
    WebContextEntry& second = registry.acquire("/tmp/lv-second", "other", true);
    EXPECT_EQ(first.allowsAutomation, c.firstAllows);
    // Checks that the flag was also set on the engine context, not only recorded in the entry.
    EXPECT_EQ(bool(webkit_web_context_is_automation_allowed(first.context.get())), c.firstAllows);
    EXPECT_FALSE(second.allowsAutomation);
    EXPECT_FALSE(webkit_web_context_is_automation_allowed(second.context.get()));
    // Dropped so the next case's first context may allow automation again.
    registry.clear();
  }
}

TEST(WebContextRegistry, SchemesAreClaimedOncePerContext) {
  WebContextRegistry registry;
  WebContextEntry& first = registry.acquire("/tmp/lv-one", "main", false);
  WebContextEntry& second = registry.acquire("/tmp/lv-two", "other", false);

  // claimScheme answers from the entry's own set. A repeat on first is false, while the same name
  // on second is true.
  EXPECT_TRUE(registry.claimScheme(first, "lvipc"));
  EXPECT_FALSE(registry.claimScheme(first, "lvipc"));
  EXPECT_TRUE(registry.claimScheme(first, "lvasset"));
  EXPECT_TRUE(registry.claimScheme(second, "lvipc"));
  // std::set keeps its names sorted, so lvasset comes before lvipc whatever the claim order.
  EXPECT_EQ(first.registeredSchemes, (std::set<std::string>{"lvasset", "lvipc"}));
}

}  // namespace
}  // namespace lockvale::webview
