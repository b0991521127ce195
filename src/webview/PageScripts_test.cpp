#include "webview/PageScripts.h"

#include <gtest/gtest.h>

namespace lockvale::webview {
namespace {

TEST(PageScripts, PluginScriptRunsInItsOwnFunctionScope) {
  EXPECT_EQ(wrapPluginScript("var x = 1;"), "(function () { var x = 1; })();");
  EXPECT_EQ(wrapPluginScript(""), "(function () {  })();");
}

TEST(PageScripts, BridgeScriptsComeFirstUnwrappedThenPluginsInOrder) {
  std::vector<std::string> ordered =
      orderedPageScripts({{"bridge1"}, {"bridge2"}}, {{"pluginA"}, {"pluginB"}});
  EXPECT_EQ(ordered, (std::vector<std::string>{"bridge1", "bridge2",
                                               "(function () { pluginA })();",
                                               "(function () { pluginB })();"}));
}

TEST(PageScripts, EitherListMayBeEmpty) {
  EXPECT_TRUE(orderedPageScripts({}, {}).empty());
  EXPECT_EQ(orderedPageScripts({}, {{"p"}}), std::vector<std::string>{"(function () { p })();"});
  EXPECT_EQ(orderedPageScripts({{"b"}}, {}), std::vector<std::string>{"b"});
}

}  // namespace
}  // namespace lockvale::webview
