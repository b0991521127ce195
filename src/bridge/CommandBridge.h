#pragma once
// The page-to-native command bridge: its page scripts, its two channels (the
// command scheme and script messages), and the handling of each request:
// run key, address, admission, dispatch to a command family, reply.
//
// The authority to invoke never lives where page script can reach it: the
// bridge's privileged half runs in a script world of its own, in top-level
// documents only, and only a document whose exact origin is the vault origin
// gets a key (one per document) from the native side; every other document
// sends the run's remote key, with which every command is refused. Requests
// are judged by the key, the view and the engine's "Origin" header
// (RequestAuthority.h), never by the view's current address.

#include <webkit2/webkit2.h>

#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bridge/Command.h"
#include "bridge/DocumentKeys.h"
#include "bridge/EventHub.h"
#include "bridge/RequestAuthority.h"
#include "bridge/ResourceTable.h"
#include "permissions/ClassifyOrigin.h"
#include "permissions/PagePermissionSet.h"

namespace lockvale {
class EventLoop;
}

namespace lockvale::bridge {

struct BridgeSettings {
  std::shared_ptr<const permissions::PagePermissionSet> permissions;
  permissions::OriginRule originRule;
};

// One page script of the bridge, for every top-level document, and the
// script world it runs in (empty: the page's own).
struct BridgePageScript {
  std::string source;
  std::string world;
};

class CommandBridge {
 public:
  CommandBridge(EventLoop& loop, BridgeSettings settings);
  ~CommandBridge();
  CommandBridge(const CommandBridge&) = delete;
  CommandBridge& operator=(const CommandBridge&) = delete;

  void addFamily(CommandFamily family);
  // "family/command" for every command of the families added, sorted.
  std::vector<std::string> commandKeys() const;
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

  // Used by the channels: handles one request text from `view`. A request
  // on the command scheme brings the engine's "Origin" header.
  void handleRequest(const std::string& text, WebKitWebView* view, RequestChannel channel,
                     std::optional<std::string> originHeader, Answer answer);

  enum class DocumentChange { Gone, Hidden, Shown };

 private:
  struct ViewLabels {
    std::string window;
    std::string webview;
  };

  void dispatch(CommandCall call, Answer answer);
  CommandReply replyOnMainThread(Answer answer);
  void dropUnanswered(Answer answer);
  void answerKeyRequest(WebKitWebView* view, Answer answer);
  void followDocument(WebKitWebView* view, DocumentChange change, const std::string& key);
  void handleSchemeRequest(WebKitURISchemeRequest* request);
  static gboolean onScriptMessage(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                                  gpointer view);
  static void onWebProcessTerminated(WebKitWebView* view, WebKitWebProcessTerminationReason, gpointer bridge);
  static void onViewDestroyed(GtkWidget* view, gpointer bridge);

  EventLoop& loop_;
  BridgeSettings settings_;
  std::string remoteKey_;  // every document that is not a vault document
  DocumentKeys documentKeys_;
  EventHub events_;
  ResourceTable resources_;
  std::map<std::string, CommandFamily> families_;
  std::map<WebKitWebView*, ViewLabels> views_;
  std::deque<Answer> dropped_;
};

}  // namespace lockvale::bridge
