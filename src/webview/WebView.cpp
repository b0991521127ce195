#include "webview/WebView.h"

#include "shell/GObjectRef.h"
#include "shell/bridge/CommandBridge.h"
#include "webview/AutomationSwitch.h"
#include "webview/CustomSchemes.h"
#include "webview/Environment.h"
#include "webview/PrivateDirectory.h"
#include "webview/StoreFlush.h"
#include "webview/WebContextRegistry.h"
#include "webview/WebDataDirectory.h"
#include "webview/WebViewSettings.h"
#include "webview/WebViewSignals.h"

namespace lockvale::webview {
namespace {

// The directory exists when this returns a value; none means the engine keeps
// its data in its own default locations.
Result<std::optional<std::string>> prepareDataDirectory(const std::string& applicationIdentifier,
                                                        const Environment& environment) {
  std::optional<std::string> directory =
      resolveWebDataDirectory(environment, applicationIdentifier);
  if (!directory) return std::optional<std::string>();
  Result<void> created = ensurePrivateDirectory(*directory);
  if (!created) return created.error();
  return directory;
}

// Created sunk so the reference is ours until the container takes its own.
shell::GObjectRef<WebKitWebView> newWebView(const WebContextEntry& entry) {
  g_autoptr(WebKitUserContentManager) contentManager = webkit_user_content_manager_new();
  g_autoptr(WebKitWebsitePolicies) policies =
      webkit_website_policies_new_with_policies("autoplay", WEBKIT_AUTOPLAY_ALLOW, NULL);
  GObject* view = G_OBJECT(g_object_new(
      WEBKIT_TYPE_WEB_VIEW, "web-context", entry.context.get(), "user-content-manager",
      contentManager, "is-controlled-by-automation", gboolean(entry.allowsAutomation),
      "website-policies", policies, NULL));
  return shell::GObjectRef<WebKitWebView>::adopt(WEBKIT_WEB_VIEW(g_object_ref_sink(view)));
}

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
  for (const PageScript& page : orderedPageScripts(request.bridgeScripts, request.pluginScripts)) {
    PatternList allow(page.allowList);
    PatternList block(page.blockList);
    g_autoptr(WebKitUserScript) script = webkit_user_script_new(
        page.source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
        WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow.get(), block.get());
    webkit_user_content_manager_add_script(contentManager, script);
  }
}

}  // namespace

WebKitWebContext* startWebContext(const std::string& applicationIdentifier, const std::string& label,
                                  const std::string& host) {
  Environment environment = processEnvironment();
  Result<std::optional<std::string>> directory = prepareDataDirectory(applicationIdentifier, environment);
  if (!directory) return nullptr;
  WebContextEntry& entry =
      WebContextRegistry::instance().acquire(*directory, label, automationSwitchOn(environment));
  if (!host.empty()) webkit_web_context_prefetch_dns(entry.context.get(), host.c_str());
  return entry.context.get();
}

Result<shell::GObjectRef<WebKitWebView>> startWebView(const WebViewRequest& request) {
  Environment environment = processEnvironment();
  Result<std::optional<std::string>> directory =
      prepareDataDirectory(request.applicationIdentifier, environment);
  if (!directory) return directory.error();

  WebContextEntry& entry = WebContextRegistry::instance().acquire(
      *directory, request.label, automationSwitchOn(environment));
  shell::GObjectRef<WebKitWebView> view = newWebView(entry);
  WebContextRegistry::instance().offerMainView(entry, view.get());
  WebContextRegistry::instance().addView(view.get());

  applyWebViewSettings(view.get());
  connectWebViewSignals(view.get(), request.handlers);
  if (request.bridge) request.bridge->attachView(view.get(), request.label, request.label);
  installFileDropInterception(view.get(), request.handlers.dragDrop);
  addPageScripts(view.get(), request);
  registerCustomSchemes(entry, request.bridge);
  webkit_web_view_load_uri(view.get(), request.address.c_str());
  return view;
}

void placeWebView(GtkContainer* container, WebKitWebView* view) {
  gtk_container_add(container, GTK_WIDGET(view));
  gtk_widget_show(GTK_WIDGET(view));
  gtk_widget_grab_focus(GTK_WIDGET(view));
}

Result<WebKitWebView*> createWebView(GtkContainer* container, const WebViewRequest& request) {
  Result<shell::GObjectRef<WebKitWebView>> view = startWebView(request);
  if (!view) return view.error();
  placeWebView(container, view->get());
  return view->get();
}

// The views and their engine processes are left running: tearing them down
// here only loses writes still on their way to the network process.
void shutdownWebViews() { flushWebStores(WebContextRegistry::instance().liveViews()); }

}  // namespace lockvale::webview
