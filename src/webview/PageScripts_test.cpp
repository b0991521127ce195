/*
 * Tests page-script wrapping and ordering by comparing source strings only, and checks that each
 * script's URL patterns and world travel with it through orderedPageScripts.
 */
#include "webview/PageScripts.h"

#include <gtest/gtest.h>

namespace lockvale::webview {
namespace {

// Reduces scripts to their sources so that a whole ordering compares in one assertion.
std::vector<std::string> sources(const std::vector<PageScript>& scripts) {
  std::vector<std::string> texts;
  for (const PageScript& script : scripts) texts.push_back(script.source);
  return texts;
}

TEST(PageScripts, APageScriptRunsInItsOwnFunctionScope) {
  EXPECT_EQ(wrapInOwnScope("var x = 1;"), "(function () { var x = 1; })();");
  // An empty source keeps both spaces around the missing body.
  EXPECT_EQ(wrapInOwnScope(""), "(function () {  })();");
}

TEST(PageScripts, BridgeScriptsComeFirstUnwrappedThenTheOthersInOrder) {
  // Brace-initialised scripts set only the source; the other members default to empty.
  std::vector<std::string> ordered =
      sources(orderedPageScripts({{"bridge1"}, {"bridge2"}}, {{"pluginA"}, {"pluginB"}}));
  EXPECT_EQ(ordered, (std::vector<std::string>{"bridge1", "bridge2", "(function () { pluginA })();",
                                               "(function () { pluginB })();"}));
}

TEST(PageScripts, EitherListMayBeEmpty) {
  EXPECT_TRUE(orderedPageScripts({}, {}).empty());
  EXPECT_EQ(sources(orderedPageScripts({}, {{"p"}})), std::vector<std::string>{"(function () { p })();"});
  EXPECT_EQ(sources(orderedPageScripts({{"b"}}, {})), std::vector<std::string>{"b"});
}

TEST(PageScripts, DocumentPatternsAndWorldStayWithTheirScript) {
  // Aggregate order is source, allow list, block list, world; the plugin leaves its world empty.
  PageScript bridge{"b", {"https://vault.example/*"}, {}, "bridge-world"};
  PageScript plugin{"p", {}, {"https://other.example/*"}};
  std::vector<PageScript> ordered = orderedPageScripts({bridge}, {plugin});
  // ASSERT stops the test before indexing a shorter result.
  ASSERT_EQ(ordered.size(), 2u);
  EXPECT_EQ(ordered[0].allowList, bridge.allowList);
  EXPECT_TRUE(ordered[0].blockList.empty());
  EXPECT_TRUE(ordered[1].allowList.empty());
  EXPECT_EQ(ordered[1].blockList, plugin.blockList);
  EXPECT_EQ(ordered[0].world, "bridge-world");
  EXPECT_TRUE(ordered[1].world.empty()) << "the program's page scripts run in the page's own world";
}

}  // namespace
}  // namespace lockvale::webview
