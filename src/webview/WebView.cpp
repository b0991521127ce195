// Web view creation, read top to bottom as startWebView runs it: the web data
// directory and the engine context, the view, its settings, its handlers in
// the order they are connected, its page scripts, the custom schemes, and the
// load. The decisions that need no engine (navigation verdicts, page script
// order, the automation switch, the data directory, the sandbox, software
// painting) live beside this file.

#include "webview/WebView.h"

#include <gio/gio.h>

#include <optional>

#include "bridge/CommandBridge.h"
#include "webview/AutomationSwitch.h"
#include "webview/HeldKeys.h"
#include "base/Environment.h"
#include "base/PrivateDirectory.h"
#include "webview/SoftwarePainting.h"
#include "webview/StoreFlush.h"
#include "webview/SyntheticHistoryButtons.h"
#include "webview/WebContextRegistry.h"
#include "webview/WebDataDirectory.h"

namespace lockvale::webview {
namespace {

// --- The web data directory and the engine context -------------------------

// The directory exists when this returns a value; none means the engine keeps
// its data in its own default locations.
Result<std::optional<std::string>> prepareDataDirectory(const std::string& applicationIdentifier,
                                                        const Environment& environment) {
  std::optional<std::string> directory = resolveWebDataDirectory(environment, applicationIdentifier);
  if (!directory) return std::optional<std::string>();
  Result<void> created = ensurePrivateDirectory(*directory, "web data directory");
  if (!created) return created.error();
  return directory;
}

// One context per data directory; the first of the process may allow
// automation.
Result<WebContextEntry*> acquireContext(const std::string& applicationIdentifier, const std::string& label) {
  Environment environment = processEnvironment();
  Result<std::optional<std::string>> directory = prepareDataDirectory(applicationIdentifier, environment);
  if (!directory) return directory.error();
  return &WebContextRegistry::instance().acquire(*directory, label, automationSwitchOn(environment));
}

// --- The view ----------------------------------------------------------------

// Its own content manager, so no script leaks into another view; driven by
// automation when its context allows it; media may play with sound.
// Created sunk so the reference is ours until a container takes its own.
GObjectRef<WebKitWebView> newWebView(const WebContextEntry& entry) {
  g_autoptr(WebKitUserContentManager) contentManager = webkit_user_content_manager_new();
  g_autoptr(WebKitWebsitePolicies) policies =
      webkit_website_policies_new_with_policies("autoplay", WEBKIT_AUTOPLAY_ALLOW, NULL);
  GObject* view = G_OBJECT(g_object_new(
      WEBKIT_TYPE_WEB_VIEW, "web-context", entry.context.get(), "user-content-manager", contentManager,
      "is-controlled-by-automation", gboolean(entry.allowsAutomation), "website-policies", policies, NULL));
  return GObjectRef<WebKitWebView>::adopt(WEBKIT_WEB_VIEW(g_object_ref_sink(view)));
}

// --- Settings ----------------------------------------------------------------

// Developer extras are deliberately never enabled: no inspector can open.
// Scrollbars: this engine build renders with Skia, which always draws them in
// the engine's own style; the context switch for the GTK theme's scrollbars is
// deprecated and does nothing here, so it is not called. The background colour
// is left alone so the view stays opaque.
void applySettings(WebKitWebView* view) {
  WebKitSettings* settings = webkit_web_view_get_settings(view);
  if (paintsInSoftware()) {
    webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  }
  webkit_settings_set_enable_webgl(settings, TRUE);
  webkit_settings_set_enable_webaudio(settings, TRUE);
  webkit_settings_set_enable_page_cache(settings, TRUE);
  // A two-finger swipe would leave the page without the user meaning to.
  webkit_settings_set_enable_back_forward_navigation_gestures(settings, FALSE);
  // No value: the engine's own user agent, which the vault page expects.
  webkit_settings_set_user_agent(settings, nullptr);

  // Composed text is shown by the input method's own window, not inside the
  // page. A view without an input method context has nothing to switch.
  if (WebKitInputMethodContext* input = webkit_web_view_get_input_method_context(view)) {
    webkit_input_method_context_set_enable_preedit(input, FALSE);
  }
}

// --- Handlers ----------------------------------------------------------------

constexpr const char* kHandlersKey = "lockvale-webview-handlers";

// A process the program ended itself (webkit_web_view_terminate_web_process)
// is not a crash to recover from.
void onWebProcessTerminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason, gpointer data) {
  const auto* handlers = static_cast<const WebViewHandlers*>(data);
  if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API || !handlers->processTerminated) return;
  handlers->processTerminated(view);
}

std::optional<PageLoadEvent> pageLoadEventFor(WebKitLoadEvent event) {
  switch (event) {
    case WEBKIT_LOAD_COMMITTED: return PageLoadEvent::Started;
    case WEBKIT_LOAD_FINISHED: return PageLoadEvent::Finished;
    default: return std::nullopt;
  }
}

void onLoadChanged(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
  const auto* handlers = static_cast<const WebViewHandlers*>(data);
  std::optional<PageLoadEvent> pageLoad = pageLoadEventFor(event);
  const char* uri = webkit_web_view_get_uri(view);
  if (!pageLoad || !uri || !handlers->pageLoad) return;
  Result<url::Url> parsed = url::parse(uri);
  if (parsed) handlers->pageLoad(view, *parsed, *pageLoad);
}

const char* navigationUri(WebKitNavigationAction* action) {
  WebKitURIRequest* request = action ? webkit_navigation_action_get_request(action) : nullptr;
  return request ? webkit_uri_request_get_uri(request) : nullptr;
}

std::optional<NavigationRequest> navigationRequestOf(WebKitPolicyDecisionType type) {
  switch (type) {
    case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION: return NavigationRequest::InView;
    case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION: return NavigationRequest::NewWindow;
    default: return std::nullopt;
  }
}

// Navigations of the view and requests for a new window go through the one
// gate (judgeNavigation); responses keep the engine's default.
gboolean onDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                        gpointer data) {
  const std::optional<NavigationRequest> request = navigationRequestOf(type);
  if (!request) return FALSE;
  const auto* handlers = static_cast<const WebViewHandlers*>(data);
  WebKitNavigationAction* action =
      webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const bool userGesture = action && webkit_navigation_action_is_user_gesture(action);
  switch (judgeNavigation(navigationUri(action), *request, userGesture, handlers->navigation)) {
    case NavigationVerdict::EngineDefault: return FALSE;
    case NavigationVerdict::Use: webkit_policy_decision_use(decision); return TRUE;
    case NavigationVerdict::Ignore: webkit_policy_decision_ignore(decision); return TRUE;
  }
  return FALSE;
}

// window.open asks for a new view without a new-window decision first. It
// goes through the same gate, so that an address outside the vault domain is
// handed off as for a link; no view is ever made for it.
GtkWidget* onCreate(WebKitWebView*, WebKitNavigationAction* action, gpointer data) {
  const auto* handlers = static_cast<const WebViewHandlers*>(data);
  const bool userGesture = action && webkit_navigation_action_is_user_gesture(action);
  (void)judgeNavigation(navigationUri(action), NavigationRequest::NewWindow, userGesture, handlers->navigation);
  return nullptr;
}

// Presses that reach the view's widget come from the display server (or
// the input method), never from a page; they run before the engine's own
// handlers and leave the event to them. A key counts with its first press
// only: the presses that autorepeat sends while it is held are not the
// user's acts, or one held key would count as dozens of presses.
struct UserInputWatch {
  const WebViewHandlers* handlers;
  HeldKeys keys;
};

void reportUserInput(const UserInputWatch& watch) {
  if (watch.handlers->userInput) watch.handlers->userInput();
}

gboolean onButtonPress(GtkWidget*, GdkEvent*, gpointer data) {
  reportUserInput(*static_cast<UserInputWatch*>(data));
  return FALSE;
}

gboolean onKeyPress(GtkWidget*, GdkEventKey* event, gpointer data) {
  auto* watch = static_cast<UserInputWatch*>(data);
  if (watch->keys.press(event->hardware_keycode)) reportUserInput(*watch);
  return FALSE;
}

gboolean onKeyRelease(GtkWidget*, GdkEventKey* event, gpointer data) {
  static_cast<UserInputWatch*>(data)->keys.release(event->hardware_keycode);
  return FALSE;
}

gboolean onFocusOut(GtkWidget*, GdkEvent*, gpointer data) {
  static_cast<UserInputWatch*>(data)->keys.forgetAll();
  return FALSE;
}

gboolean onTouch(GtkWidget*, GdkEvent* event, gpointer data) {
  if (event->type == GDK_TOUCH_BEGIN) reportUserInput(*static_cast<UserInputWatch*>(data));
  return FALSE;
}

void watchUserInput(WebKitWebView* view, const WebViewHandlers* handlers) {
  auto* watch = new UserInputWatch{handlers, {}};
  g_object_set_data_full(G_OBJECT(view), "lockvale-user-input", watch,
                         [](gpointer data) { delete static_cast<UserInputWatch*>(data); });
  g_signal_connect(view, "button-press-event", G_CALLBACK(onButtonPress), watch);
  g_signal_connect(view, "key-press-event", G_CALLBACK(onKeyPress), watch);
  g_signal_connect(view, "key-release-event", G_CALLBACK(onKeyRelease), watch);
  g_signal_connect(view, "focus-out-event", G_CALLBACK(onFocusOut), watch);
  g_signal_connect(view, "touch-event", G_CALLBACK(onTouch), watch);
}

// In this order. The view's "close" (a page closing itself) is the window's
// business: the shell connects it when the view is attached to its window.
// The view keeps its own copy of the handlers for as long as it lives.
void connectHandlers(WebKitWebView* view, const WebViewRequest& request) {
  auto* kept = new WebViewHandlers(request.handlers);
  g_object_set_data_full(G_OBJECT(view), kHandlersKey, kept,
                         [](gpointer data) { delete static_cast<WebViewHandlers*>(data); });
  g_signal_connect(view, "web-process-terminated", G_CALLBACK(onWebProcessTerminated), kept);
  // Before the side buttons' handler, which keeps their presses from the engine.
  watchUserInput(view, kept);
  installSyntheticHistoryButtons(view);
  g_signal_connect(view, "load-changed", G_CALLBACK(onLoadChanged), kept);
  g_signal_connect(view, "decide-policy", G_CALLBACK(onDecidePolicy), kept);
  g_signal_connect(view, "create", G_CALLBACK(onCreate), kept);
  if (request.bridge) request.bridge->attachView(view, request.label, request.label);
  installFileDropInterception(view, request.handlers.dragDrop);
}

// --- Page scripts ------------------------------------------------------------

// A null-terminated array of the patterns, or null for none, as the engine
// takes them.
class PatternList {
 public:
  explicit PatternList(const std::vector<std::string>& patterns) {
    for (const std::string& pattern : patterns) pointers_.push_back(pattern.c_str());
    pointers_.push_back(nullptr);
  }
  const gchar* const* get() const { return pointers_.size() > 1 ? pointers_.data() : nullptr; }

 private:
  std::vector<const gchar*> pointers_;
};

void addPageScripts(WebKitWebView* view, const WebViewRequest& request) {
  WebKitUserContentManager* contentManager = webkit_web_view_get_user_content_manager(view);
  for (const PageScript& page : orderedPageScripts(request.bridgeScripts, request.pageScripts)) {
    PatternList allow(page.allowList);
    PatternList block(page.blockList);
    g_autoptr(WebKitUserScript) script =
        page.world.empty()
            ? webkit_user_script_new(page.source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                     WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow.get(), block.get())
            : webkit_user_script_new_for_world(page.source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, page.world.c_str(),
                                               allow.get(), block.get());
    webkit_user_content_manager_add_script(contentManager, script);
  }
}

// --- Custom schemes ----------------------------------------------------------

// No web assets are embedded: every request fails rather than hanging.
void answerNotServed(WebKitURISchemeRequest* request, gpointer) {
  g_autoptr(GError) error = g_error_new(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "Nothing is served at %s",
                                        webkit_uri_scheme_request_get_uri(request));
  webkit_uri_scheme_request_finish_error(request, error);
}

// Once per context, marked secure so that a secure vault page may reach it.
void registerScheme(WebContextEntry& entry, const char* scheme, WebKitURISchemeRequestCallback answer,
                    gpointer data, bool crossOrigin) {
  if (!WebContextRegistry::instance().claimScheme(entry, scheme)) return;
  WebKitWebContext* context = entry.context.get();
  webkit_web_context_register_uri_scheme(context, scheme, answer, data, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme);
  if (crossOrigin) webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme);
}

// With a bridge, the command scheme answers its requests and admits pages of
// other origins (cross-origin requests); without, it answers nothing. The
// asset scheme serves nothing.
void registerCustomSchemes(WebContextEntry& entry, bridge::CommandBridge* bridge) {
  if (bridge) {
    registerScheme(entry, kBridgeScheme, bridge::CommandBridge::onSchemeRequest, bridge, true);
  } else {
    registerScheme(entry, kBridgeScheme, answerNotServed, nullptr, false);
  }
  registerScheme(entry, kAssetScheme, answerNotServed, nullptr, false);
}

}  // namespace

// --- The sequence ------------------------------------------------------------

WebKitWebContext* startWebContext(const std::string& applicationIdentifier, const std::string& label,
                                  const std::string& host) {
  Result<WebContextEntry*> entry = acquireContext(applicationIdentifier, label);
  if (!entry) return nullptr;
  WebKitWebContext* context = (*entry)->context.get();
  if (!host.empty()) webkit_web_context_prefetch_dns(context, host.c_str());
  return context;
}

Result<GObjectRef<WebKitWebView>> startWebView(const WebViewRequest& request) {
  Result<WebContextEntry*> entry = acquireContext(request.applicationIdentifier, request.label);
  if (!entry) return entry.error();

  GObjectRef<WebKitWebView> view = newWebView(**entry);
  WebContextRegistry::instance().offerMainView(**entry, view.get());
  WebContextRegistry::instance().addView(view.get());

  applySettings(view.get());
  connectHandlers(view.get(), request);
  addPageScripts(view.get(), request);
  registerCustomSchemes(**entry, request.bridge);
  webkit_web_view_load_uri(view.get(), request.address.c_str());
  return view;
}

void placeWebView(GtkContainer* container, WebKitWebView* view) {
  gtk_container_add(container, GTK_WIDGET(view));
  gtk_widget_show(GTK_WIDGET(view));
  gtk_widget_grab_focus(GTK_WIDGET(view));
}

Result<WebKitWebView*> createWebView(GtkContainer* container, const WebViewRequest& request) {
  Result<GObjectRef<WebKitWebView>> view = startWebView(request);
  if (!view) return view.error();
  placeWebView(container, view->get());
  return view->get();
}

// The views and their engine processes are left running: tearing them down
// here only loses writes still on their way to the network process.
void shutdownWebViews() { flushWebStores(WebContextRegistry::instance().liveViews()); }

}  // namespace lockvale::webview
