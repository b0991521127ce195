#pragma once
// One engine context per web data directory for the whole process, so that
// views sharing a directory share the engine's stores and processes.

#include <webkit2/webkit2.h>

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "base/GObjectRef.h"

namespace lockvale::webview {

struct WebContextEntry {
  GObjectRef<WebKitWebContext> context;
  std::vector<std::string> users;           // labels of the views on this context
  std::set<std::string> registeredSchemes;  // custom schemes already on the context
  bool allowsAutomation = false;
  // The first view created on the context, handed to an automation session
  // as its browsing context. Weak: cleared when the view is finalised.
  WebKitWebView* mainView = nullptr;
};

class WebContextRegistry {
 public:
  // The registry of the process; separate instances serve tests only.
  static WebContextRegistry& instance();
  WebContextRegistry() = default;
  WebContextRegistry(const WebContextRegistry&) = delete;
  WebContextRegistry& operator=(const WebContextRegistry&) = delete;
  ~WebContextRegistry() { clear(); }

  // The entry for `directory` (none: the engine's own default locations) with
  // `label` added to its users; created on first use. Only the first entry of
  // the process may allow automation, and only when `automationRequested`.
  // The entry stays at the same address until `clear`.
  WebContextEntry& acquire(const std::optional<std::string>& directory, const std::string& label,
                           bool automationRequested);

  // True the first time `scheme` is claimed for `entry`; the caller then
  // registers it on the entry's context.
  bool claimScheme(WebContextEntry& entry, const std::string& scheme);

  // Makes `view` the entry's main view unless it already has a live one.
  void offerMainView(WebContextEntry& entry, WebKitWebView* view);

  // Remembers `view` weakly among the views of the process.
  void addView(WebKitWebView* view);
  // The views created so far that are still alive.
  std::vector<GObjectRef<WebKitWebView>> liveViews();

  // Drops every entry and its context reference.
  void clear();

 private:
  std::mutex mutex_;
  std::map<std::optional<std::string>, std::unique_ptr<WebContextEntry>> entries_;
  bool createdAny_ = false;
  std::vector<std::unique_ptr<GWeakRef, void (*)(GWeakRef*)>> views_;
};

}  // namespace lockvale::webview
