// Web view creation. First the glue that serves the view alone (files
// dropped on it, its web storage flushed before the exit, the mouse's back
// and forward buttons); then, read top to bottom as startWebView runs it: the
// web data directory and the engine context, the view, its settings, its
// handlers in the order they are connected, its page scripts, the custom
// schemes, and the load. The decisions that need no engine (navigation
// verdicts, dropped paths, held keys, synthetic mouse events, page script
// order, the automation switch, the data directory, the sandbox, software
// painting) live beside this file.

#include "webview/WebView.h"

#include <gio/gio.h>
#include <glib.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/Environment.h"
#include "base/GObjectRef.h"
#include "base/MainThread.h"
#include "base/PrivateDirectory.h"
#include "bridge/CommandBridge.h"
#include "webview/AutomationSwitch.h"
#include "webview/DroppedPaths.h"
#include "webview/HeldKeys.h"
#include "webview/SoftwarePainting.h"
#include "webview/SyntheticMouseEvent.h"
#include "webview/WebContextRegistry.h"
#include "webview/WebDataDirectory.h"

namespace lockvale::webview {

// --- Files dropped on the view -----------------------------------------------
// Files dragged onto a web view are taken from the page and reported as the
// window's drag-and-drop events. Drags that carry no file (text, or a URI
// list of web addresses only) stay the engine's.
namespace {

constexpr const char* kFileDropKey = "lockvale-file-drop";

// One drag at a time: entered from the arrival of a URI list that names files
// until its drop or its leaving.
struct FileDrag {
  DragDropReport report;
  GtkWidget* view = nullptr;
  bool entered = false;
  std::vector<std::string> paths;
  guint pendingLeave = 0;  // idle source that reports a leave not followed by a drop

  ~FileDrag() {
    if (pendingLeave) g_source_remove(pendingLeave);
  }

  void send(shell::DragDrop::Kind kind, int x, int y, std::vector<std::string> reportedPaths = {}) {
    const int scale = gtk_widget_get_scale_factor(view);
    report(shell::DragDrop{kind, std::move(reportedPaths), double(x) * scale, double(y) * scale});
  }

  void forget() {
    entered = false;
    paths.clear();
  }
};

FileDrag& dragOf(gpointer data) { return *static_cast<FileDrag*>(data); }

void onDataReceived(GtkWidget*, GdkDragContext*, gint x, gint y, GtkSelectionData* selection, guint, guint,
                    gpointer data) {
  g_auto(GStrv) uris = gtk_selection_data_get_uris(selection);
  if (!uris || !uris[0]) return;  // not a URI list: the engine's alone
  FileDrag& drag = dragOf(data);
  drag.paths = filePathsFromUris(std::vector<std::string>(uris, uris + g_strv_length(uris)));
  // A list of addresses only (a link or an image dragged within the page, an
  // address from a browser) is the engine's: it reaches a text field or the
  // page's own drop handlers as in a browser.
  if (drag.paths.empty()) {
    drag.forget();
    return;
  }
  drag.entered = true;
  drag.send(shell::DragDrop::Kind::Enter, x, y, drag.paths);
}

// The engine goes on with the motion, so the page sees its usual drag events.
gboolean onMotion(GtkWidget*, GdkDragContext*, gint x, gint y, guint, gpointer data) {
  FileDrag& drag = dragOf(data);
  if (drag.entered) drag.send(shell::DragDrop::Kind::Over, x, y);
  return FALSE;
}

gboolean reportLeave(gpointer data) {
  FileDrag& drag = dragOf(data);
  drag.pendingLeave = 0;
  if (drag.entered) drag.send(shell::DragDrop::Kind::Leave, 0, 0);
  drag.forget();
  return G_SOURCE_REMOVE;
}

// GTK also sends a leave just before every drop; only a leave that no drop
// follows in the same turn of the loop is the drag going away.
void onLeave(GtkWidget*, GdkDragContext*, guint, gpointer data) {
  FileDrag& drag = dragOf(data);
  if (drag.entered && !drag.pendingLeave) drag.pendingLeave = g_idle_add(reportLeave, data);
}

// A file drop ends here: the page never receives the files.
gboolean onDrop(GtkWidget*, GdkDragContext* context, gint x, gint y, guint time, gpointer data) {
  FileDrag& drag = dragOf(data);
  if (drag.pendingLeave) {
    g_source_remove(drag.pendingLeave);
    drag.pendingLeave = 0;
  }
  if (!drag.entered || drag.paths.empty()) {
    drag.forget();
    return FALSE;
  }
  gtk_drag_finish(context, TRUE, FALSE, time);
  std::vector<std::string> paths = std::move(drag.paths);
  drag.forget();
  drag.send(shell::DragDrop::Kind::Drop, x, y, std::move(paths));
  return TRUE;
}

// Connects the view's drag handlers. Without a report function nothing is
// connected and every drag is the engine's.
void installFileDropInterception(WebKitWebView* view, DragDropReport report) {
  if (!report) return;
  auto* drag = new FileDrag();
  drag->report = std::move(report);
  drag->view = GTK_WIDGET(view);
  g_object_set_data_full(G_OBJECT(view), kFileDropKey, drag,
                         [](gpointer kept) { delete static_cast<FileDrag*>(kept); });
  g_signal_connect(view, "drag-data-received", G_CALLBACK(onDataReceived), drag);
  g_signal_connect(view, "drag-motion", G_CALLBACK(onMotion), drag);
  g_signal_connect(view, "drag-leave", G_CALLBACK(onLeave), drag);
  g_signal_connect(view, "drag-drop", G_CALLBACK(onDrop), drag);
}

// --- Web storage onto disk before the exit -----------------------------------
// Getting what pages wrote to their web storage onto disk before the process
// ends right after a write.

using Clock = std::chrono::steady_clock;

// How local storage reaches the disk in WebKitGTK 2.50: the page's
// setItem calls travel from its web process to the network process, which
// applies them inside an SQLite transaction that it commits about half a
// second after the first write. When the program ends, the network process
// ends with it and an uncommitted transaction is lost. Cookies (the text
// jar is rewritten on every change) and IndexedDB (committed before the page
// sees its transaction complete) need nothing.
//
// So the exit first makes each page ask its storage something: the answer
// comes back over the same connection and storage queue as the writes, so
// once it is there every earlier write has reached the network process. Then
// it waits out the commit interval.
constexpr auto kAnswerLimit = std::chrono::seconds(3);
constexpr auto kCommitInterval = std::chrono::milliseconds(750);

// Runs in a world of its own so the page's scripts neither see nor disturb
// it; pages without the storage manager (not a secure context) skip the ask.
constexpr const char* kStorageRoundTrip =
    "if (navigator.storage && navigator.storage.estimate) await navigator.storage.estimate();"
    "return true;";
constexpr const char* kFlushWorld = "lockvale-exit";

template <typename Done>
void spinUntil(Clock::time_point deadline, Done done) {
  GMainContext* context = g_main_context_default();
  while (!done() && Clock::now() < deadline) {
    if (!g_main_context_iteration(context, FALSE)) g_usleep(1000);
  }
}

void onAnswered(GObject* view, GAsyncResult* result, gpointer pending) {
  g_autoptr(GError) error = nullptr;
  // The value is released at once: only the end of the call matters.
  GObjectRef<JSCValue>::adopt(
      webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), result, &error));
  // An error (no page, a page that went away) still ends the wait for it.
  --*static_cast<int*>(pending);
}

// Main thread only; spins the default main context while it waits, never
// longer than a few seconds even when a page does not answer.
void flushWebStores(const std::vector<GObjectRef<WebKitWebView>>& views) {
  requireMainThread();
  if (views.empty()) return;
  // Static: a page that answers after the time limit must still find it.
  static int pending = 0;
  pending = 0;
  for (const auto& view : views) {
    ++pending;
    webkit_web_view_call_async_javascript_function(view.get(), kStorageRoundTrip, -1, nullptr, kFlushWorld, nullptr,
                                                   nullptr, onAnswered, &pending);
  }
  spinUntil(Clock::now() + kAnswerLimit, [] { return pending <= 0; });
  spinUntil(Clock::now() + kCommitInterval, [] { return false; });
}

// --- The mouse's back and forward buttons ------------------------------------
// The mouse's back and forward side buttons (8 and 9) on a web view: the
// engine never sees them; the page gets a synthetic "mousedown"/"mouseup"
// with `button` 3 or 4 and, after an uncancelled "mouseup", the view goes
// back or forward one history entry. Other buttons reach the engine as they are.

constexpr const char* kSideButtonsKey = "lockvale-side-buttons";

// GDK tracks buttons 1 to 3 in the modifier state; the side buttons are ours.
HeldButtons heldButtons(GdkModifierType state, const SideButtonState& sideButtons) {
  HeldButtons held;
  held.primary = (state & GDK_BUTTON1_MASK) != 0;
  held.middle = (state & GDK_BUTTON2_MASK) != 0;
  held.secondary = (state & GDK_BUTTON3_MASK) != 0;
  held.back = sideButtons.held(SideButton::Back);
  held.forward = sideButtons.held(SideButton::Forward);
  return held;
}

// On X11 the Super key arrives as a real modifier (Mod4); asking the keymap
// for the virtual ones turns it into GDK_SUPER_MASK.
Modifiers modifiersOf(GtkWidget* widget, GdkModifierType state) {
  GdkKeymap* keymap = gdk_keymap_get_for_display(gtk_widget_get_display(widget));
  gdk_keymap_add_virtual_modifiers(keymap, &state);
  Modifiers modifiers;
  modifiers.control = (state & GDK_CONTROL_MASK) != 0;
  modifiers.shift = (state & GDK_SHIFT_MASK) != 0;
  modifiers.alt = (state & GDK_MOD1_MASK) != 0;
  modifiers.super = (state & GDK_SUPER_MASK) != 0;
  return modifiers;
}

unsigned clickCountOf(const GdkEvent* event) {
  guint count = 0;
  return gdk_event_get_click_count(event, &count) && count > 0 ? count : 1;
}

// GDK reports a double or triple press twice: as a plain press, and right
// after it as a 2- or 3-press of its own. The plain one is passed over when
// its multiple is waiting, so the page sees one "mousedown" per press.
bool multiplePressFollows() {
  std::unique_ptr<GdkEvent, decltype(&gdk_event_free)> next(gdk_event_peek(), gdk_event_free);
  return next && (next->type == GDK_2BUTTON_PRESS || next->type == GDK_3BUTTON_PRESS);
}

void dispatchToPage(WebKitWebView* view, const SyntheticMouseEvent& event) {
  const std::string script = syntheticMouseEventScript(event);
  // The page's own script world: its listeners see the event and may cancel it.
  webkit_web_view_evaluate_javascript(view, script.c_str(), static_cast<gssize>(script.size()), nullptr, nullptr,
                                      nullptr, nullptr, nullptr);
}

gboolean onButtonEvent(GtkWidget* widget, GdkEventButton* event, gpointer data) {
  std::optional<SideButton> button = sideButtonFor(event->button);
  if (!button) return FALSE;

  auto* state = static_cast<SideButtonState*>(data);
  const bool release = event->type == GDK_BUTTON_RELEASE;
  if (release) {
    state->release(*button);
  } else {
    state->press(*button);
    if (event->type == GDK_BUTTON_PRESS && multiplePressFollows()) return TRUE;
  }

  SyntheticMouseEvent synthetic;
  synthetic.type = release ? MouseEventType::Up : MouseEventType::Down;
  synthetic.button = *button;
  synthetic.buttons = domButtons(heldButtons(static_cast<GdkModifierType>(event->state), *state));
  synthetic.x = event->x;
  synthetic.y = event->y;
  synthetic.clickCount = clickCountOf(reinterpret_cast<GdkEvent*>(event));
  synthetic.modifiers = modifiersOf(widget, static_cast<GdkModifierType>(event->state));
  dispatchToPage(WEBKIT_WEB_VIEW(widget), synthetic);
  return TRUE;
}

// Connects the view's button press and release handlers; the held state of
// the side buttons lives as long as the view.
void installSyntheticHistoryButtons(WebKitWebView* view) {
  auto* state = new SideButtonState();
  g_object_set_data_full(G_OBJECT(view), kSideButtonsKey, state,
                         [](gpointer kept) { delete static_cast<SideButtonState*>(kept); });
  g_signal_connect(view, "button-press-event", G_CALLBACK(onButtonEvent), state);
  g_signal_connect(view, "button-release-event", G_CALLBACK(onButtonEvent), state);
}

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
  GObject* view = G_OBJECT(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", entry.context.get(),
                                        "user-content-manager", contentManager, "is-controlled-by-automation",
                                        gboolean(entry.allowsAutomation), "website-policies", policies, NULL));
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
gboolean onDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer data) {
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
void registerScheme(WebContextEntry& entry, const char* scheme, WebKitURISchemeRequestCallback answer, gpointer data,
                    bool crossOrigin) {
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
