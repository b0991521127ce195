#include "webview/NavigationDecision.h"

#include <gtest/gtest.h>

#include <vector>

namespace lockvale::webview {
namespace {

// Records what the navigation handler was asked and answers as told.
struct RecordingHandler {
  bool answer = true;
  std::vector<std::string> asked;

  std::vector<bool> gestures;

  NavigationHandler get() {
    return [this](const url::Url& destination, bool userGesture) {
      asked.push_back(destination.href());
      gestures.push_back(userGesture);
      return answer;
    };
  }
};

TEST(NavigationDecision, NoUriLeavesTheDecisionToTheEngine) {
  RecordingHandler handler;
  EXPECT_EQ(judgeNavigation(nullptr, true, handler.get()), NavigationVerdict::EngineDefault);
  EXPECT_TRUE(handler.asked.empty());
}

// Failing closed: whatever the handler would say, and with no handler at
// all, an address the parser rejects is refused and handed nowhere.
TEST(NavigationDecision, UnparsableAddressIsRefusedWithoutAskingTheHandler) {
  RecordingHandler handler{true, {}, {}};
  for (const char* uri : {"", "not a url", "http://[::1", "https://exa mple.test/", "https://vault.example:99999/",
                          "https://vault.example%00/", "http://1.2.3.4.5.6/"}) {
    EXPECT_EQ(judgeNavigation(uri, true, handler.get()), NavigationVerdict::Ignore) << uri;
    EXPECT_EQ(judgeNavigation(uri, false, nullptr), NavigationVerdict::Ignore) << uri;
  }
  EXPECT_TRUE(handler.asked.empty());
}

TEST(NavigationDecision, HandlerAnswerBecomesTheVerdict) {
  RecordingHandler allow{true, {}, {}};
  EXPECT_EQ(judgeNavigation("https://vault.example/", false, allow.get()), NavigationVerdict::Use);
  RecordingHandler refuse{false, {}, {}};
  EXPECT_EQ(judgeNavigation("https://elsewhere.test/", false, refuse.get()), NavigationVerdict::Ignore);
}

TEST(NavigationDecision, HandlerSeesTheParsedNormalisedAddress) {
  RecordingHandler handler;
  judgeNavigation("HTTPS://Vault.EXAMPLE:443/a/../b?q#f", false, handler.get());
  EXPECT_EQ(handler.asked, std::vector<std::string>{"https://vault.example/b?q#f"});
}

TEST(NavigationDecision, HandlerLearnsWhetherAUserGestureStartedIt) {
  RecordingHandler handler;
  judgeNavigation("https://elsewhere.test/click", true, handler.get());
  judgeNavigation("https://elsewhere.test/script", false, handler.get());
  EXPECT_EQ(handler.gestures, (std::vector<bool>{true, false}));
}

TEST(NavigationDecision, WithoutHandlerEveryParsedAddressProceeds) {
  EXPECT_EQ(judgeNavigation("https://elsewhere.test/", false, nullptr), NavigationVerdict::Use);
}

}  // namespace
}  // namespace lockvale::webview
