#pragma once
// The page-to-native command bridge: its page scripts, its two channels (the
// command scheme and script messages), and the handling of each request:
// run key, address, admission, dispatch to a command family, reply.
//
// Two request keys are made per run. The engine injects the local key only
// into documents of the vault origin and the remote key into every other
// document (user-script allow and block lists), so a request carrying the
// remote key is judged remote whatever the view shows by then: a page that
// is leaving cannot borrow the address of the page it is navigating to.

#include <webkit2/webkit2.h>

#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "permissions/ClassifyOrigin.h"
#include "permissions/PagePermissionSet.h"
#include "shell/bridge/Command.h"
#include "shell/bridge/EventHub.h"
#include "shell/bridge/ResourceTable.h"

namespace lockvale::shell {

class EventLoop;

struct BridgeSettings {
  std::shared_ptr<const permissions::PagePermissionSet> permissions;
  permissions::OriginRule originRule;
};

// One page script of the bridge, with the documents the engine gives it to.
struct BridgePageScript {
  std::string source;
  std::vector<std::string> allowList;  // empty: every document
  std::vector<std::string> blockList;
};

class CommandBridge {
 public:
  CommandBridge(EventLoop& loop, BridgeSettings settings);
  ~CommandBridge();
  CommandBridge(const CommandBridge&) = delete;
  CommandBridge& operator=(const CommandBridge&) = delete;

  void addFamily(CommandFamily family);
  EventHub& events() { return events_; }
  ResourceTable& resources() { return resources_; }

  std::vector<BridgePageScript> pageScripts() const;

  // Opens the script-message channel of `view` and follows its documents.
  // Call once per view, on the main thread.
  void attachView(WebKitWebView* view, const std::string& windowLabel, const std::string& webviewLabel);

  // The command scheme's request handler, for the engine context.
  static void onSchemeRequest(WebKitURISchemeRequest* request, gpointer bridge);

  // Whatever channel a request came on, its answer goes back through one of
  // these. Both hold the channel's request, so a dropped request stays open,
  // unanswered, for as long as its answer is kept.
  struct Answer {
    std::function<void(const std::string& replyText)> send;
    // Ends a dropped request that is let go of, so that the engine does not
    // keep it open (or complain about it) for ever.
    std::function<void()> abandon;
  };

  // Used by the channels: handles one request text. `address` is the
  // location the channel found (the Origin header, or the view's address),
  // already checked; an error text is answered as such.
  void handleRequest(const std::string& text, WebKitWebView* view, const Result<url::Url>& address, Answer answer);

 private:
  struct ViewLabels {
    std::string window;
    std::string webview;
  };

  void dispatch(CommandCall call, Answer answer);
  CommandReply replyOnMainThread(Answer answer);
  void dropUnanswered(Answer answer);
  void handleSchemeRequest(WebKitURISchemeRequest* request);
  static gboolean onScriptMessage(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                                  gpointer view);
  static void onViewLoadChanged(WebKitWebView* view, WebKitLoadEvent event, gpointer bridge);
  static void onViewDestroyed(GtkWidget* view, gpointer bridge);

  EventLoop& loop_;
  BridgeSettings settings_;
  std::string localKey_;
  std::string remoteKey_;
  std::string deliveryKey_;  // lets the native side call into a document's listeners
  EventHub events_;
  ResourceTable resources_;
  std::map<std::string, CommandFamily> families_;
  std::map<WebKitWebView*, ViewLabels> views_;
  std::deque<Answer> dropped_;
};

}  // namespace lockvale::shell
