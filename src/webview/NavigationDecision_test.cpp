/*
 * Pins judgeNavigation's verdicts for a missing URI, unparsable addresses, the handler's answer
 * and new-window requests, and records which addresses and gesture flags reach the handler. Each
 * test keeps its own RecordingHandler, since the function from get() writes into that object's
 * vectors.
 */
#include "webview/NavigationDecision.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lockvale::webview {
namespace {

constexpr NavigationRequest kInView = NavigationRequest::InView;
constexpr NavigationRequest kNewWindow = NavigationRequest::NewWindow;

// Records what the navigation handler was asked and answers as told.
struct RecordingHandler {
  // Returned on every call; asked and gestures each gain one entry per call, in call order, so
  // their sizes count the calls.
  bool answer = true;
  std::vector<std::string> asked;

  std::vector<bool> gestures;

  // The function captures this, so the RecordingHandler must outlive every call made through it.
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
  EXPECT_EQ(judgeNavigation(nullptr, kInView, true, handler.get()), NavigationVerdict::EngineDefault);
  EXPECT_TRUE(handler.asked.empty());
}

// Failing closed: whatever the handler would say, and with no handler at
// all, an address the parser rejects is refused and handed nowhere.
TEST(NavigationDecision, UnparsableAddressIsRefusedWithoutAskingTheHandler) {
  RecordingHandler handler{true, {}, {}};
  // Each address fails parsing in its own way: empty, no scheme, an unclosed IPv6 bracket, a space
  // in the host, a port above 65535, an escaped NUL in the host, or too many dotted parts.
  for (const char* uri : {"", "not a url", "http://[::1", "https://exa mple.test/", "https://vault.example:99999/",
                          "https://vault.example%00/", "http://1.2.3.4.5.6/"}) {
    EXPECT_EQ(judgeNavigation(uri, kInView, true, handler.get()), NavigationVerdict::Ignore) << uri;
    // With no handler at all these addresses are refused as well.
    EXPECT_EQ(judgeNavigation(uri, kInView, false, nullptr), NavigationVerdict::Ignore) << uri;
  }
  EXPECT_TRUE(handler.asked.empty());
}

TEST(NavigationDecision, HandlerAnswerBecomesTheVerdict) {
  RecordingHandler allow{true, {}, {}};
  EXPECT_EQ(judgeNavigation("https://vault.example/", kInView, false, allow.get()), NavigationVerdict::Use);
  RecordingHandler refuse{false, {}, {}};
  EXPECT_EQ(judgeNavigation("https://elsewhere.test/", kInView, false, refuse.get()), NavigationVerdict::Ignore);
}

TEST(NavigationDecision, HandlerSeesTheParsedNormalisedAddress) {
  RecordingHandler handler;
  // The upper-case scheme and host, the default port 443 and the ".." segment are normalised
  // before the handler sees the address; the query and fragment stay.
  judgeNavigation("HTTPS://Vault.EXAMPLE:443/a/../b?q#f", kInView, false, handler.get());
  EXPECT_EQ(handler.asked, std::vector<std::string>{"https://vault.example/b?q#f"});
}

TEST(NavigationDecision, HandlerLearnsWhetherAUserGestureStartedIt) {
  RecordingHandler handler;
  judgeNavigation("https://elsewhere.test/click", kInView, true, handler.get());
  judgeNavigation("https://elsewhere.test/script", kInView, false, handler.get());
  EXPECT_EQ(handler.gestures, (std::vector<bool>{true, false}));
}

TEST(NavigationDecision, WithoutHandlerEveryParsedAddressProceeds) {
  EXPECT_EQ(judgeNavigation("https://elsewhere.test/", kInView, false, nullptr), NavigationVerdict::Use);
}

// A request for a new window is put to the same handler, which decides and
// hands off as for the view, and then opens nothing whatever it answered.
struct NewWindowCase {
  const char* name;
  const char* uri;
  bool handlerAnswer;
  // Whether the handler should have run: false for inputs that stop before it.
  bool handlerAsked;
};

void PrintTo(const NewWindowCase& c, std::ostream* out) { *out << c.name; }

class NewWindowRequests : public ::testing::TestWithParam<NewWindowCase> {};

TEST_P(NewWindowRequests, AreJudgedByTheHandlerAndNeverOpen) {
  const NewWindowCase& c = GetParam();
  RecordingHandler handler{c.handlerAnswer, {}, {}};
  // Ignore comes back whichever answer the handler gives.
  EXPECT_EQ(judgeNavigation(c.uri, kNewWindow, true, handler.get()), NavigationVerdict::Ignore);
  EXPECT_EQ(handler.asked.size(), c.handlerAsked ? 1u : 0u);
  EXPECT_EQ(handler.gestures, c.handlerAsked ? std::vector<bool>{true} : std::vector<bool>{});
  EXPECT_EQ(judgeNavigation(c.uri, kNewWindow, false, nullptr), NavigationVerdict::Ignore);
}

// NoAddress shows that a null URI on a new-window request is refused, where an in-view request
// goes to the engine.
INSTANTIATE_TEST_SUITE_P(Cases, NewWindowRequests,
                         ::testing::Values(NewWindowCase{"RefusedAddress", "https://elsewhere.test/popup", false, true},
                                           NewWindowCase{"AllowedAddress", "https://vault.example/second.html", true,
                                                         true},
                                           NewWindowCase{"UnparsableAddress", "https://exa mple.test/", true, false},
                                           NewWindowCase{"NoAddress", nullptr, true, false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace lockvale::webview
