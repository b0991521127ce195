#include "webview/NavigationDecision.h"

#include <gtest/gtest.h>

#include <vector>

namespace lockvale::webview {
namespace {

// Records what the navigation handler was asked and answers as told.
struct RecordingHandler {
  bool answer = true;
  std::vector<std::string> asked;

  std::function<bool(const url::Url&)> get() {
    return [this](const url::Url& destination) {
      asked.push_back(destination.href());
      return answer;
    };
  }
};

TEST(NavigationDecision, NoUriLeavesTheDecisionToTheEngine) {
  RecordingHandler handler;
  EXPECT_EQ(judgeNavigation(nullptr, handler.get()), NavigationVerdict::EngineDefault);
  EXPECT_TRUE(handler.asked.empty());
}

TEST(NavigationDecision, UnparsableAddressProceedsWithoutAskingTheHandler) {
  RecordingHandler handler{false, {}};
  for (const char* uri : {"", "not a url", "http://[::1", "https://exa mple.test/"}) {
    EXPECT_EQ(judgeNavigation(uri, handler.get()), NavigationVerdict::Use) << uri;
  }
  EXPECT_TRUE(handler.asked.empty());
}

TEST(NavigationDecision, HandlerAnswerBecomesTheVerdict) {
  RecordingHandler allow{true, {}};
  EXPECT_EQ(judgeNavigation("https://vault.example/", allow.get()), NavigationVerdict::Use);
  RecordingHandler refuse{false, {}};
  EXPECT_EQ(judgeNavigation("https://elsewhere.test/", refuse.get()), NavigationVerdict::Ignore);
}

TEST(NavigationDecision, HandlerSeesTheParsedNormalisedAddress) {
  RecordingHandler handler;
  judgeNavigation("HTTPS://Vault.EXAMPLE:443/a/../b?q#f", handler.get());
  EXPECT_EQ(handler.asked, std::vector<std::string>{"https://vault.example/b?q#f"});
}

TEST(NavigationDecision, WithoutHandlerEveryParsedAddressProceeds) {
  EXPECT_EQ(judgeNavigation("https://elsewhere.test/", nullptr), NavigationVerdict::Use);
}

}  // namespace
}  // namespace lockvale::webview
