// Web views created in a real GTK window on a private display, loading local
// pages, so the glue is checked against the engine itself.

#include "webview/WebView.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "webview/SoftwarePainting.h"

namespace lockvale::webview {
namespace {

// Upper bound for every wait on the engine: runUntil gives up after 30000 ms, so a page that never
// finishes fails the test instead of hanging it.
constexpr int kTimeoutMs = 30000;

std::string testName() { return testing::UnitTest::GetInstance()->current_test_info()->name(); }

// Read on each call, so a test that changes XDG_DATA_HOME sees the new value at once; the variable
// must be set, since its value goes straight into a string.
std::string dataHome() { return std::getenv("XDG_DATA_HOME"); }

// Spins the main loop until `done` holds or the time is up.
template <typename Done>
bool runUntil(Done done, int timeoutMs = kTimeoutMs) {
  bool timedOut = false;
  // One-shot timer: it sets timedOut and returns G_SOURCE_REMOVE, so GLib drops it after firing
  // once.
  guint timer = g_timeout_add(
      timeoutMs,
      [](gpointer flag) -> gboolean {
        *static_cast<bool*>(flag) = true;
        return G_SOURCE_REMOVE;
      },
      &timedOut);
  while (!done() && !timedOut) g_main_context_iteration(nullptr, TRUE);
  // The timer is removed only when it has not fired, because a fired source is already gone and
  // its id must not be removed twice.
  if (!timedOut) g_source_remove(timer);
  // done() is asked once more, so a condition that came true in the same iteration as the timeout
  // still counts as success.
  return done();
}

// The page's answer to a script, as text; "<error: ...>" when it threw.
std::string evaluate(WebKitWebView* view, const std::string& script) {
  // The completion callback writes into this stack state, and evaluate reads text only after done
  // is set or the wait ends; on timeout the empty text is returned.
  struct State {
    bool done = false;
    std::string text;
  } state;
  webkit_web_view_evaluate_javascript(
      view, script.c_str(), -1, nullptr, nullptr, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        auto* s = static_cast<State*>(data);
        g_autoptr(GError) error = nullptr;
        // Finishing yields either a JS value or a GError, never both.
        g_autoptr(JSCValue) value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, &error);
        if (value) {
          g_autofree char* text = jsc_value_to_string(value);
          s->text = text;
        } else {
          // A thrown script becomes "<error: message>", with "?" when no GError came back, so the
          // tests can compare it like any other answer.
          s->text = std::string("<error: ") + (error ? error->message : "?") + ">";
        }
        s->done = true;
      },
      &state);
  runUntil([&] { return state.done; });
  return state.text;
}

std::string dataUrl(const std::string& html) {
  // With no reserved characters allowed through, every character except the unreserved ones is
  // escaped. For example, "<p>hi</p>" becomes "data:text/html,%3Cp%3Ehi%3C%2Fp%3E". The tests
  // compare reported hrefs against this exact string.
  g_autofree char* escaped = g_uri_escape_string(html.c_str(), nullptr, FALSE);
  return std::string("data:text/html,") + escaped;
}

// One pageLoad callback as seen: its event and the page's href.
struct LoadRecord {
  PageLoadEvent event;
  std::string href;
};

// Each test gets a fresh shown window. Every window made through newWindow is destroyed in
// TearDown, together with any view placed in it.
class WebViewTest : public testing::Test {
 protected:
  void SetUp() override { window_ = newWindow(); }
  void TearDown() override {
    for (GtkWidget* window : windows_) gtk_widget_destroy(window);
  }

  GtkWidget* newWindow() {
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window), 400, 300);
    gtk_widget_show(window);
    // Recorded so that TearDown also destroys windows made partway through a test.
    windows_.push_back(window);
    return window;
  }

  // A request whose handlers record what they see; navigations to hosts
  // named "refused.test" are refused.
  WebViewRequest request(const std::string& address) {
    WebViewRequest r;
    r.label = "main";
    r.address = address;
    // The test name makes the identifier unique, so each test gets its own data directory under
    // XDG_DATA_HOME and its own web context.
    r.applicationIdentifier = "test.lockvale." + testName();
    // Each asked navigation is recorded as its parsed href before deciding. The host comparison
    // uses the parsed hostname, so mixed-case hosts are refused too. The second argument is
    // ignored.
    r.handlers.navigation = [this](const url::Url& destination, bool) {
      asked_.push_back(destination.href());
      return destination.hostname() != "refused.test";
    };
    // Kept in arrival order, because tests count and index these events.
    r.handlers.pageLoad = [this](WebKitWebView*, const url::Url& page, PageLoadEvent event) {
      loads_.push_back({event, page.href()});
    };
    return r;
  }

  WebKitWebView* create(GtkWidget* window, const WebViewRequest& r) {
    // EXPECT rather than ASSERT, so the failure text is logged and nullptr returned for the
    // caller's own ASSERT_NE.
    Result<WebKitWebView*> view = createWebView(GTK_CONTAINER(window), r);
    EXPECT_TRUE(view) << view.error().text;
    return view ? *view : nullptr;
  }

  bool finishedLoading(const std::string& href) {
    // Waits for a Finished event for exactly this href; events for other pages do not count.
    // Returns false on timeout.
    return runUntil([&] {
      for (const LoadRecord& load : loads_)
        if (load.event == PageLoadEvent::Finished && load.href == href) return true;
      return false;
    });
  }

  GtkWidget* window_ = nullptr;
  std::vector<GtkWidget*> windows_;
  std::vector<std::string> asked_;
  std::vector<LoadRecord> loads_;
  std::string loadFailure_;
};

TEST_F(WebViewTest, CreatesThePrivateDataDirectoryAndFillsTheWindow) {
  WebViewRequest r = request("about:blank");
  // The view is expected to keep its data in XDG_DATA_HOME/identifier.
  std::string directory = dataHome() + "/" + r.applicationIdentifier;
  // It must not exist beforehand, so its creation is shown to be the view's doing.
  ASSERT_FALSE(std::filesystem::exists(directory));

  WebKitWebView* view = create(window_, r);
  ASSERT_NE(view, nullptr);

  struct stat info {};
  ASSERT_EQ(stat(directory.c_str(), &info), 0);
  EXPECT_TRUE(S_ISDIR(info.st_mode));
  // The 07777 mask keeps the permission and special bits, so any extra bit, such as group read,
  // fails the check.
  EXPECT_EQ(info.st_mode & 07777, 0700u);

  EXPECT_EQ(gtk_bin_get_child(GTK_BIN(window_)), GTK_WIDGET(view));
  EXPECT_TRUE(gtk_widget_get_visible(GTK_WIDGET(view)));
  EXPECT_TRUE(gtk_widget_is_focus(GTK_WIDGET(view)));

  WebKitWebsiteDataManager* manager = webkit_web_context_get_website_data_manager(webkit_web_view_get_context(view));
  EXPECT_STREQ(webkit_website_data_manager_get_base_data_directory(manager), directory.c_str());
  // Data and cache share the one directory.
  EXPECT_STREQ(webkit_website_data_manager_get_base_cache_directory(manager), directory.c_str());
  EXPECT_FALSE(webkit_web_view_is_ephemeral(view));
  EXPECT_FALSE(webkit_web_view_is_controlled_by_automation(view));
}

TEST_F(WebViewTest, AppliesTheEngineSettings) {
  WebKitWebView* view = create(window_, request("about:blank"));
  ASSERT_NE(view, nullptr);
  WebKitSettings* settings = webkit_web_view_get_settings(view);
  // A fresh settings object gives the engine's defaults, so the values meant to be left alone are
  // checked without hard-coding them.
  g_autoptr(WebKitSettings) defaults = webkit_settings_new();

  EXPECT_TRUE(webkit_settings_get_enable_webgl(settings));
  EXPECT_TRUE(webkit_settings_get_enable_webaudio(settings));
  EXPECT_TRUE(webkit_settings_get_enable_page_cache(settings));
  EXPECT_TRUE(webkit_settings_get_enable_javascript(settings));
  EXPECT_FALSE(webkit_settings_get_enable_back_forward_navigation_gestures(settings));
  EXPECT_FALSE(webkit_settings_get_enable_developer_extras(settings));
  EXPECT_EQ(webkit_settings_get_javascript_can_access_clipboard(settings),
            webkit_settings_get_javascript_can_access_clipboard(defaults));
  EXPECT_STREQ(webkit_settings_get_user_agent(settings), webkit_settings_get_user_agent(defaults));
  // Pages are painted in software only where OpenGL would be software too.
  const bool software =
      chooseSoftwarePainting(hasUsableRenderNode(kGpuDeviceDirectory), g_getenv(kForceCompositingVariable) != nullptr);
  // When software painting is not chosen, the policy must stay at the engine default.
  EXPECT_EQ(webkit_settings_get_hardware_acceleration_policy(settings),
            software ? WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER
                     : webkit_settings_get_hardware_acceleration_policy(defaults));

  // The pre-edit switch has no getter; it only takes effect if the view has a context.
  EXPECT_NE(webkit_web_view_get_input_method_context(view), nullptr);

  WebKitWebsitePolicies* policies = webkit_web_view_get_website_policies(view);
  ASSERT_NE(policies, nullptr);
  EXPECT_EQ(webkit_website_policies_get_autoplay_policy(policies), WEBKIT_AUTOPLAY_ALLOW);

  GdkRGBA background{};
  webkit_web_view_get_background_color(view, &background);
  // Alpha 1.0 means the view's background is fully opaque.
  EXPECT_EQ(background.alpha, 1.0);
}

TEST_F(WebViewTest, UnmakeableDirectoryFailsWithTheSystemErrorAndAddsNoView) {
  // A plain file standing in for XDG_DATA_HOME makes every directory creation beneath it fail with
  // ENOTDIR.
  std::string blocker = dataHome() + "/blocker-" + testName();
  std::filesystem::create_directories(dataHome());
  std::ofstream(blocker) << "a file where a directory is needed";
  std::string saved = dataHome();
  // The third argument, 1, overwrites the current value.
  setenv("XDG_DATA_HOME", blocker.c_str(), 1);

  Result<WebKitWebView*> view = createWebView(GTK_CONTAINER(window_), request("about:blank"));
  // Restored right after the call, before any assertion, so a failing check cannot leave later
  // tests pointing at the file.
  setenv("XDG_DATA_HOME", saved.c_str(), 1);

  ASSERT_FALSE(view);
  EXPECT_NE(view.error().text.find(std::strerror(ENOTDIR)), std::string::npos) << view.error().text;
  // The failed creation must leave the window empty.
  EXPECT_EQ(gtk_bin_get_child(GTK_BIN(window_)), nullptr);
}

TEST_F(WebViewTest, ViewsShareTheContextOfTheirDataDirectoryOnly) {
  WebViewRequest first = request("about:blank");
  WebKitWebView* a = create(window_, first);
  // Same request, so the same data directory, in a second window.
  WebKitWebView* b = create(newWindow(), first);
  WebViewRequest other = first;
  other.applicationIdentifier += ".other";
  // Differs only in identifier, so it gets a separate directory.
  WebKitWebView* c = create(newWindow(), other);
  ASSERT_TRUE(a && b && c);

  EXPECT_EQ(webkit_web_view_get_context(a), webkit_web_view_get_context(b));
  EXPECT_NE(webkit_web_view_get_context(a), webkit_web_view_get_context(c));
  // Each view has a content manager of its own, so scripts never leak across.
  EXPECT_NE(webkit_web_view_get_user_content_manager(a), webkit_web_view_get_user_content_manager(b));
}

TEST_F(WebViewTest, PageScriptsRunInOrderAtDocumentStartInTheTopFrameOnly) {
  // The inline script records lvOrder as it stood while the page was parsed, so it sees only what
  // was injected at document start.
  std::string page = dataUrl(
      "<script>window.seenAtParse = window.lvOrder ? window.lvOrder.join(',') : 'none';</script>"
      "<iframe srcdoc=\"<p>frame</p>\"></iframe>");
  WebViewRequest r = request(page);
  // Bridge scripts are expected to run before the page scripts.
  r.bridgeScripts = {{"window.lvOrder = ['bridge'];"}};
  r.pageScripts = {{"var scriptLocal = 1; window.lvOrder.push('A');"}, {"window.lvOrder.push('B');"}};
  WebKitWebView* view = create(window_, r);
  ASSERT_NE(view, nullptr);
  ASSERT_TRUE(finishedLoading(page));

  // "bridge,A,B": the bridge script first, then the page scripts in listed order.
  EXPECT_EQ(evaluate(view, "window.seenAtParse"), "bridge,A,B");
  // The var stays local, showing that each page script runs in its own scope.
  EXPECT_EQ(evaluate(view, "typeof scriptLocal"), "undefined");
  // The iframe's body loaded, yet it has no lvOrder, so nothing was injected into subframes.
  EXPECT_EQ(evaluate(view, "frames[0].document.body.textContent + ':' + typeof frames[0].lvOrder"), "frame:undefined");
}

TEST_F(WebViewTest, PageLoadReportsCommittedAndFinishedWithTheParsedAddress) {
  std::string page = dataUrl("<p>hello</p>");
  WebKitWebView* view = create(window_, request(page));
  ASSERT_NE(view, nullptr);
  ASSERT_TRUE(finishedLoading(page));

  // Exactly two events, Started and then Finished, with nothing in between.
  ASSERT_EQ(loads_.size(), 2u);
  EXPECT_EQ(loads_[0].event, PageLoadEvent::Started);
  EXPECT_EQ(loads_[1].event, PageLoadEvent::Finished);
  EXPECT_EQ(loads_[0].href, page);
}

TEST_F(WebViewTest, NavigationHandlerDecidesAndARefusalKeepsThePage) {
  std::string page = dataUrl("<p>stay</p>");
  WebKitWebView* view = create(window_, request(page));
  ASSERT_NE(view, nullptr);
  ASSERT_TRUE(finishedLoading(page));
  // The first load was put to the handler once, as the data URL.
  EXPECT_EQ(asked_, std::vector<std::string>{page});

  // The trailing "; 1" gives the evaluation a plain value to return.
  evaluate(view, "location.href = 'HTTPS://Refused.TEST/away'; 1");
  ASSERT_TRUE(runUntil([&] { return asked_.size() == 2; }));
  // The parser lowercased the scheme and host before the handler saw them.
  EXPECT_EQ(asked_[1], "https://refused.test/away");

  // Give a wrongly allowed navigation the chance to commit before looking.
  runUntil([] { return false; }, 500);
  EXPECT_STREQ(webkit_web_view_get_uri(view), page.c_str());
  // Still just the two events of the first load.
  EXPECT_EQ(loads_.size(), 2u);
}

TEST_F(WebViewTest, CustomSchemesAreSecureAndAnswerWithAnError) {
  std::string address = std::string(kAssetScheme) + "://app/index.html";
  WebKitWebView* view = create(window_, request(address));
  ASSERT_NE(view, nullptr);

  // A fixture member, not a local: the handler stays connected until TearDown
  // destroys the view, which may still cancel a load after a failed assertion.
  std::string& failure = loadFailure_;
  g_signal_connect(view, "load-failed",
                   G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent, char*, GError* error, gpointer data) -> gboolean {
                     *static_cast<std::string*>(data) = error->message;
                     return FALSE;
                   }),
                   &failure);
  ASSERT_TRUE(runUntil([&] { return !failure.empty(); }));
  // The scheme handler answers every request with an error naming the address.
  EXPECT_NE(failure.find("Nothing is served at " + address), std::string::npos) << failure;

  WebKitSecurityManager* security = webkit_web_context_get_security_manager(webkit_web_view_get_context(view));
  EXPECT_TRUE(webkit_security_manager_uri_scheme_is_secure(security, kAssetScheme));
  EXPECT_TRUE(webkit_security_manager_uri_scheme_is_secure(security, kBridgeScheme));
}

// The vault page loads while its window is still being built: the view is
// started outside any window and placed into it later, without a reload.
TEST_F(WebViewTest, StartedViewLoadsBeforeItIsPlacedAndKeepsItsPage) {
  std::string page = dataUrl("<p>early</p>");
  // The started view is held through GObjectRef while it has no parent.
  Result<GObjectRef<WebKitWebView>> started = startWebView(request(page));
  ASSERT_TRUE(started) << started.error().text;
  WebKitWebView* view = started->get();
  EXPECT_EQ(gtk_widget_get_parent(GTK_WIDGET(view)), nullptr);
  // The page finishes loading before the view is placed in any window.
  ASSERT_TRUE(finishedLoading(page));
  EXPECT_EQ(evaluate(view, "document.body.textContent"), "early");

  // Placing fills the window without reloading: the URI and the load count stay unchanged below.
  placeWebView(GTK_CONTAINER(window_), view);
  EXPECT_EQ(gtk_bin_get_child(GTK_BIN(window_)), GTK_WIDGET(view));
  EXPECT_TRUE(gtk_widget_get_visible(GTK_WIDGET(view)));
  EXPECT_TRUE(gtk_widget_is_focus(GTK_WIDGET(view)));
  EXPECT_STREQ(webkit_web_view_get_uri(view), page.c_str());
  EXPECT_EQ(loads_.size(), 2u);
}

// The context started before the view (and before anything else of the
// window) is the one the view then gets.
TEST_F(WebViewTest, ViewUsesTheContextStartedAheadOfIt) {
  WebViewRequest r = request("about:blank");
  // The identifier and label match r, which leads create to reuse this context.
  WebKitWebContext* early = startWebContext(r.applicationIdentifier, r.label, "localhost");
  ASSERT_NE(early, nullptr);
  WebKitWebView* view = create(window_, r);
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(webkit_web_view_get_context(view), early);
}

TEST_F(WebViewTest, ContextStartFailsQuietlyAndTheViewReportsTheError) {
  std::string blocker = dataHome() + "/blocker-" + testName();
  std::filesystem::create_directories(dataHome());
  std::ofstream(blocker) << "a file where a directory is needed";
  std::string saved = dataHome();
  setenv("XDG_DATA_HOME", blocker.c_str(), 1);

  // A failed early start returns nullptr instead of stopping.
  WebKitWebContext* early = startWebContext("test.lockvale." + testName(), "main", "");
  // Creating a view with the same setup surfaces the system error instead.
  Result<GObjectRef<WebKitWebView>> view = startWebView(request("about:blank"));
  setenv("XDG_DATA_HOME", saved.c_str(), 1);

  EXPECT_EQ(early, nullptr);
  ASSERT_FALSE(view);
  EXPECT_NE(view.error().text.find(std::strerror(ENOTDIR)), std::string::npos) << view.error().text;
}

// A page closing itself never takes its view away: what it means for the
// window is the window shell's decision, not the view's.
TEST_F(WebViewTest, CloseSignalLeavesTheViewInItsWindow) {
  WebKitWebView* view = create(window_, request("about:blank"));
  ASSERT_NE(view, nullptr);
  // Emitted as a page's own window.close() would emit it.
  g_signal_emit_by_name(view, "close");
  EXPECT_EQ(gtk_bin_get_child(GTK_BIN(window_)), GTK_WIDGET(view));
  EXPECT_TRUE(gtk_widget_get_visible(window_));
}

}  // namespace
}  // namespace lockvale::webview
