#pragma once
// Events for pages, delivered. Where each event goes is EventRouting's: it is
// addressed to each vault document that listens (by the document's id, which
// only the bridge's privileged world of that document holds), once per
// document however many listeners it has. A delivery is a script evaluated in
// the bridge's own script world of the view's current document: only the
// privileged half of the addressed document takes it and hands it to its page
// half; any other document's says so, and the addressed document, hidden by
// then, keeps what it may learn when it is shown again. Main thread only.

#include <webkit2/webkit2.h>

#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "base/Result.h"
#include "bridge/DocumentKeys.h"
#include "bridge/EventRouting.h"

namespace lockvale::bridge {

// Event names are plain words: letters, digits, "-", "/", ":" and "_". A
// listener keeps its event's name, so names are short as well.
inline constexpr std::size_t kMaxEventNameLength = 128;
bool isValidEventName(std::string_view name);

class EventHub {
 public:
  // Refused past EventRouting's bound for one document.
  Result<int> listen(WebKitWebView* view, DocumentId document, const std::string& webviewLabel,
                     const std::string& event);
  bool unlisten(DocumentId document, const std::string& event, int id);

  // Delivers to every document that listens for `event`, or with a target
  // only to those in views with that label. A hidden document keeps it as
  // the latest of its kind (the event's name, or `missedKind` when given).
  void emit(const std::string& event, const nlohmann::json& payload,
            const std::optional<std::string>& target = std::nullopt);
  void emit(const std::string& event, const nlohmann::json& payload, const std::optional<std::string>& target,
            const std::optional<std::string>& missedKind);
  bool hasListener(const std::string& event, const std::optional<std::string>& target = std::nullopt) const;

  // Application-event registrations ("exit-requested"): a document that made
  // one is offered "app:" + event through its listeners.
  Result<int> registerAppListener(WebKitWebView* view, DocumentId document, const std::string& event);
  bool removeAppListener(DocumentId document, const std::string& event, int id);

  // Offers "app:" + event to the registered documents and waits, spinning
  // the main context, until the shown ones have run their listeners or
  // `limitMs` passed. Hidden documents are not waited for.
  void offerAppEventAndWait(const std::string& event, int limitMs);

  // Whether some document is registered for the application event `event`.
  bool hasAppRegistration(const std::string& event) const;
  // Offers "app:" + event as offerAppEventAndWait does, without waiting:
  // `done` runs once, from the main loop, when the shown documents have run
  // their listeners or `limitMs` passed (at once when none is registered).
  void offerAppEvent(const std::string& event, int limitMs, std::function<void()> done);
  // `observer` runs whenever app/register_listener or app/remove_listener
  // has changed the registrations (appRegistrationsChanged).
  void watchAppRegistrations(std::function<void()> observer);
  void appRegistrationsChanged();

  // The document is the one its view shows (it has just started, or come
  // back from the page cache): it is handed what it missed while hidden.
  void documentShown(WebKitWebView* view, DocumentId document);
  void documentHidden(DocumentId document);
  // The document is gone; or the view, with all its documents.
  void forgetDocument(DocumentId document);
  void forgetView(WebKitWebView* view);

 private:
  // `answered` runs once the page has answered (taken or not), from the loop.
  void deliver(EventDelivery delivery, std::function<void()> answered);
  void deliverAll(std::vector<EventDelivery> deliveries);

  std::shared_ptr<EventRouting> routing_ = std::make_shared<EventRouting>();
  std::function<void()> registrationObserver_;
};

}  // namespace lockvale::bridge
