#pragma once
// Creating the web view of a window: its engine context and data directory,
// settings, handlers, page scripts and custom schemes.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <string>
#include <vector>

#include "base/GObjectRef.h"
#include "base/Result.h"
#include "bridge/BridgeScript.h"
#include "shell/WindowEvent.h"
#include "url/Url.h"
#include "webview/NavigationDecision.h"
#include "webview/PageScripts.h"

namespace lockvale::bridge {
class CommandBridge;
}

namespace lockvale::webview {

// Files dragged onto a web view are taken from the page and reported as the
// window's drag-and-drop events; drags that carry no file (text, or a URI
// list of web addresses only) stay the engine's. Called on the main thread,
// within the GTK drag handler; positions are in device pixels of the view.
// Without a report function every drag is the engine's.
using DragDropReport = std::function<void(const shell::DragDrop&)>;

enum class PageLoadEvent { Started, Finished };

struct WebViewHandlers {
  // Navigation-action decisions whose URI parses: true = use, false = ignore.
  NavigationHandler navigation;
  // A press of a mouse button, a key or a touch reached the view: real
  // input, which no page can make.
  std::function<void()> userInput;
  // A load committed (Started) or finished (Finished); only when the page's
  // URI parses.
  std::function<void(WebKitWebView*, const url::Url&, PageLoadEvent)> pageLoad;
  // The view's web process ended without being asked to (crash, memory).
  std::function<void(WebKitWebView*)> processTerminated;
  // Files dragged onto the view, for the view's window; none: file drags
  // stay the engine's.
  DragDropReport dragDrop;
};

struct WebViewRequest {
  std::string label;                  // the window's label, e.g. "main"
  std::string address;                // serialised URL to load
  std::string applicationIdentifier;  // names the web data directory
  WebViewHandlers handlers;
  std::vector<PageScript> bridgeScripts;  // the command bridge's scripts
  // Answers the view's command requests; none: the bridge's channels are
  // not opened (the scheme then answers nothing).
  bridge::CommandBridge* bridge = nullptr;
  std::vector<PageScript> pageScripts;  // injected wrapped in a function scope
};

// The command bridge's channel scheme and the shell's asset scheme.
using bridge::kAssetScheme;
using bridge::kBridgeScheme;

// Starts the engine for a view that is yet to be built: the context of the
// web data directory (whose network process then starts) and the lookup of
// `host`. Needs GTK initialised: the engine makes windows while it creates
// its context. Does nothing when the directory cannot be made (null):
// startWebView reports that.
WebKitWebContext* startWebContext(const std::string& applicationIdentifier, const std::string& label,
                                  const std::string& host);

// Creates the view, outside any window, and starts loading the address: the
// web process and the connection get going while the window is still being
// built. Fails when the web data directory cannot be created. Main thread
// only, after GTK is initialised.
Result<GObjectRef<WebKitWebView>> startWebView(const WebViewRequest& request);

// Puts a started view into `container` (it fills it), shows it and gives it
// keyboard focus.
void placeWebView(GtkContainer* container, WebKitWebView* view);

// startWebView, then placeWebView.
Result<WebKitWebView*> createWebView(GtkContainer* container, const WebViewRequest& request);

// Called once at the orderly exit, on the main thread, so that the engine's
// stores are on disk before the process ends.
void shutdownWebViews();

}  // namespace lockvale::webview
