#include "webview/WebContextRegistry.h"

#include <glib.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <utility>

#include "base/BuildSettings.h"
#include "base/Log.h"
#include "webview/WebSandbox.h"

namespace lockvale::webview {

// --- What a WebDriver session learns, and the view it drives ---
// What a WebDriver session learns about this program, and how it reaches the
// existing view instead of asking for a new one.
namespace {

// The browser name a WebDriver client must ask for in its capabilities.
constexpr const char* kAutomationBrowserName = "lockvale";

// The program never opens a second view: the session drives the main one.
WebKitWebView* existingMainView(WebKitAutomationSession*, gpointer data) {
  return static_cast<WebContextEntry*>(data)->mainView;
}

void onAutomationStarted(WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
  g_autoptr(WebKitApplicationInfo) info = webkit_application_info_new();
  webkit_application_info_set_name(info, kAutomationBrowserName);
  webkit_application_info_set_version(info, build::kVersionMajor, build::kVersionMinor, build::kVersionPatch);
  webkit_automation_session_set_application_info(session, info);
  g_signal_connect(session, "create-web-view", G_CALLBACK(existingMainView), data);
}

// Answers the context's automation sessions: names the program and hands
// each session the entry's main view as its browsing context.
void connectAutomation(WebContextEntry& entry) {
  g_signal_connect(entry.context.get(), "automation-started", G_CALLBACK(onAutomationStarted), &entry);
}

// --- The contexts ---

constexpr const char* kCookieFile = "cookies";

constexpr guint kNetworkMemoryLimitMiB = 64;
constexpr double kNetworkConservativeThreshold = 0.25;
constexpr double kNetworkStrictThreshold = 0.9;

// Base data and base cache directory are the directory itself: the engine
// lays out local storage, IndexedDB, caches and the rest below it.
GObjectRef<WebKitWebContext> contextWithDataDirectory(const std::string& directory) {
  auto manager = GObjectRef<WebKitWebsiteDataManager>::adopt(webkit_website_data_manager_new(
      "base-data-directory", directory.c_str(), "base-cache-directory", directory.c_str(), NULL));
  auto context = GObjectRef<WebKitWebContext>::adopt(webkit_web_context_new_with_website_data_manager(manager.get()));
  // Setting the cookie store starts the network process. After the context,
  // not before: started earlier it competes for the processor with the
  // context's own start, which is on the way to the first page, and it is
  // still up well before the page is requested.
  g_autofree char* cookieFile = g_build_filename(directory.c_str(), kCookieFile, NULL);
  webkit_cookie_manager_set_persistent_storage(webkit_website_data_manager_get_cookie_manager(manager.get()),
                                               cookieFile, WEBKIT_COOKIE_PERSISTENT_STORAGE_TEXT);
  return context;
}

// The network process keeps in its heap what it built for its first requests
// and, left alone, never hands it back: on the sample vault about 20 MiB of
// heap, of which all but 5 MiB goes once it is asked to release memory, and is
// built again by the next request that needs it. That matters for a vault
// that waits all day in the tray. Above the conservative threshold (16 MiB of
// its 64 MiB limit) the engine has it release what it can; it looks every
// 30 s (the engine's default). The strict threshold stays far above anything
// the vault needs, and nothing is ever killed. Applies to network processes
// started afterwards, so it is set before the first context. Web processes
// keep the engine's defaults: lower limits freed nothing measurable there.
void limitNetworkProcessMemory() {
  static const bool once = [] {
    g_autoptr(WebKitMemoryPressureSettings) settings = webkit_memory_pressure_settings_new();
    webkit_memory_pressure_settings_set_memory_limit(settings, kNetworkMemoryLimitMiB);
    webkit_memory_pressure_settings_set_conservative_threshold(settings, kNetworkConservativeThreshold);
    webkit_memory_pressure_settings_set_strict_threshold(settings, kNetworkStrictThreshold);
    webkit_website_data_manager_set_memory_pressure_settings(settings);
    return true;
  }();
  (void)once;
}

GObjectRef<WebKitWebContext> newContext(const std::optional<std::string>& directory) {
  limitNetworkProcessMemory();
  if (directory) return contextWithDataDirectory(*directory);
  return GObjectRef<WebKitWebContext>::adopt(webkit_web_context_new());
}

// Web processes run confined (bubblewrap), so that a page that breaks the
// engine reaches no more of the user's files and sessions than the engine
// needs. Decided once, so every context gets the same answer and a reason
// to keep it off is printed once.
bool webSandboxEnabled() {
  static const bool enabled = [] {
    const WebSandboxChoice choice = chooseWebSandbox(LOCKVALE_WEB_SANDBOX, g_get_user_runtime_dir());
    if (choice.withheldBecause) logWarning(*choice.withheldBecause);
    return choice.enabled;
  }();
  return enabled;
}

}  // namespace

WebContextRegistry& WebContextRegistry::instance() {
  static WebContextRegistry registry;
  return registry;
}

WebContextEntry& WebContextRegistry::acquire(const std::optional<std::string>& directory, const std::string& label,
                                             bool automationRequested) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto found = entries_.find(directory);
  if (found != entries_.end()) {
    // The context may have been started ahead of its view under the same label.
    std::vector<std::string>& users = found->second->users;
    if (std::find(users.begin(), users.end(), label) == users.end()) users.push_back(label);
    return *found->second;
  }
  auto entry = std::make_unique<WebContextEntry>();
  entry->context = newContext(directory);
  entry->users.push_back(label);
  entry->allowsAutomation = !createdAny_ && automationRequested;
  createdAny_ = true;
  webkit_web_context_set_automation_allowed(entry->context.get(), entry->allowsAutomation);
  webkit_web_context_set_sandbox_enabled(entry->context.get(), webSandboxEnabled());
  if (entry->allowsAutomation) connectAutomation(*entry);
  return *entries_.emplace(directory, std::move(entry)).first->second;
}

bool WebContextRegistry::claimScheme(WebContextEntry& entry, const std::string& scheme) {
  std::lock_guard<std::mutex> lock(mutex_);
  return entry.registeredSchemes.insert(scheme).second;
}

void WebContextRegistry::offerMainView(WebContextEntry& entry, WebKitWebView* view) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (entry.mainView) return;
  entry.mainView = view;
  g_object_add_weak_pointer(G_OBJECT(view), reinterpret_cast<gpointer*>(&entry.mainView));
}

void WebContextRegistry::addView(WebKitWebView* view) {
  auto* reference = new GWeakRef;
  g_weak_ref_init(reference, view);
  std::lock_guard<std::mutex> lock(mutex_);
  views_.emplace_back(reference, [](GWeakRef* r) {
    g_weak_ref_clear(r);
    delete r;
  });
}

std::vector<GObjectRef<WebKitWebView>> WebContextRegistry::liveViews() {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<GObjectRef<WebKitWebView>> alive;
  for (const auto& reference : views_) {
    auto view = GObjectRef<WebKitWebView>::adopt(static_cast<WebKitWebView*>(g_weak_ref_get(reference.get())));
    if (view) alive.push_back(std::move(view));
  }
  return alive;
}

void WebContextRegistry::clear() {
  std::map<std::optional<std::string>, std::unique_ptr<WebContextEntry>> dropped;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    dropped.swap(entries_);
    views_.clear();
  }
  for (auto& [directory, entry] : dropped) {
    // The context may outlive its entry in a view that still holds it.
    g_signal_handlers_disconnect_by_data(entry->context.get(), entry.get());
    if (entry->mainView) {
      g_object_remove_weak_pointer(G_OBJECT(entry->mainView), reinterpret_cast<gpointer*>(&entry->mainView));
    }
  }
}

}  // namespace lockvale::webview
