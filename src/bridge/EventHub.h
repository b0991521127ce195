#pragma once
// Events for pages: which documents listen for what, and delivery into them.
// A listener belongs to the document that registered it, for as long as that
// document lives: a document kept in the page cache and shown again still
// hears its events. Deliveries go to the document the view shows; one that
// is not shown ignores them (listener ids are never reused). Listeners go
// when their document goes (forgetDocument) or their view does. Main thread
// only.

#include <webkit2/webkit2.h>

#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/Result.h"
#include "bridge/DocumentKeys.h"

namespace lockvale::bridge {

// Event names are plain words: letters, digits, "-", "/", ":" and "_".
bool isValidEventName(std::string_view name);

class EventHub {
 public:
  explicit EventHub(std::string deliveryKey);

  int listen(WebKitWebView* view, DocumentId document, const std::string& webviewLabel,
             const std::string& event);
  bool unlisten(WebKitWebView* view, const std::string& event, int id);

  // Delivers to every listener of `event`, or with a target only to those in
  // views with that label.
  void emit(const std::string& event, const nlohmann::json& payload,
            const std::optional<std::string>& target = std::nullopt);
  bool hasListener(const std::string& event, const std::optional<std::string>& target = std::nullopt) const;

  // Application-event registrations ("exit-requested"): a page that made one
  // is offered "app:" + event through its listeners.
  int registerAppListener(WebKitWebView* view, DocumentId document, const std::string& event);
  bool removeAppListener(WebKitWebView* view, const std::string& event, int id);

  // Offers "app:" + event to the registered pages and waits, spinning the
  // main context, until they have run their listeners or `limitMs` passed.
  void offerAppEventAndWait(const std::string& event, int limitMs);

  // Whether some page is registered for the application event `event`.
  bool hasAppRegistration(const std::string& event) const;
  // Offers "app:" + event as offerAppEventAndWait does, without waiting:
  // `done` runs once, from the main loop, when the pages have run their
  // listeners or `limitMs` passed (at once when no page is registered).
  void offerAppEvent(const std::string& event, int limitMs, std::function<void()> done);
  // `observer` runs whenever app/register_listener or app/remove_listener
  // has changed the registrations (appRegistrationsChanged).
  void watchAppRegistrations(std::function<void()> observer);
  void appRegistrationsChanged();

  // The document is gone; or the view, with all its documents.
  void forgetDocument(DocumentId document);
  void forgetView(WebKitWebView* view);

 private:
  struct Listener {
    int id;
    std::string event;
    std::string webviewLabel;
    WebKitWebView* view;
    DocumentId document;
  };
  struct AppRegistration {
    int id;
    std::string event;
    WebKitWebView* view;
    DocumentId document;
  };

  // Starts one delivery; when `pending` is given, it is counted down once the
  // page has answered.
  void deliver(const Listener& listener, const nlohmann::json& payload, int* pending);
  std::string deliveryScript(const Listener& listener, const nlohmann::json& payload) const;
  // The listeners of "app:" + event in documents registered for `event`.
  std::vector<Listener> appEventListeners(const std::string& event) const;

  std::string deliveryKey_;
  std::vector<Listener> listeners_;
  std::vector<AppRegistration> appRegistrations_;
  int nextId_ = 1;
  std::function<void()> registrationObserver_;
};

}  // namespace lockvale::bridge
