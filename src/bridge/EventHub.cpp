#include "bridge/EventHub.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <utility>

#include "base/GObjectRef.h"
#include "bridge/BridgeScript.h"

namespace lockvale::bridge {
namespace {

using nlohmann::json;

// A view is known to the routing by its address only; while it is known,
// the view lives (forgetView comes with its destruction).
ViewId viewIdOf(WebKitWebView* view) { return reinterpret_cast<ViewId>(view); }
WebKitWebView* viewOf(ViewId view) { return reinterpret_cast<WebKitWebView*>(view); }

struct PendingDelivery {
  // The routing may be gone (the program ending) by the time the page answers.
  std::weak_ptr<EventRouting> routing;
  EventDelivery delivery;
  std::function<void()> answered;
};

}  // namespace

bool isValidEventName(std::string_view name) {
  if (name.empty() || name.size() > kMaxEventNameLength) return false;
  return std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '/' ||
           c == ':' || c == '_';
  });
}

Result<int> EventHub::listen(WebKitWebView* view, DocumentId document, const std::string& webviewLabel,
                             const std::string& event) {
  return routing_->listen(document, viewIdOf(view), webviewLabel, event);
}

bool EventHub::unlisten(DocumentId document, const std::string& event, int id) {
  return routing_->unlisten(document, event, id);
}

void EventHub::deliver(EventDelivery delivery, std::function<void()> answered) {
  const std::string script = eventDeliveryScript(delivery.document, delivery.messages);
  WebKitWebView* view = viewOf(delivery.view);
  auto* pending = new PendingDelivery{routing_, std::move(delivery), std::move(answered)};
  webkit_web_view_evaluate_javascript(
      view, script.c_str(), static_cast<gssize>(script.size()), kBridgeWorld, nullptr, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        std::unique_ptr<PendingDelivery> pending(static_cast<PendingDelivery*>(data));
        g_autoptr(GError) error = nullptr;
        auto value = GObjectRef<JSCValue>::adopt(
            webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, &error));
        std::string outcome;
        if (value && jsc_value_is_string(value.get())) {
          g_autofree char* text = jsc_value_to_string(value.get());
          if (text) outcome = text;
        }
        // Another document is shown (or none with a bridge: an error page, a
        // document on its way): the addressed one keeps the messages for when
        // it is back. "closed": the document takes no events; they go.
        std::shared_ptr<EventRouting> routing = pending->routing.lock();
        if (routing && outcome != kDeliveryTaken && outcome != kDeliveryClosed) routing->notTaken(pending->delivery);
        if (pending->answered) pending->answered();
      },
      pending);
}

void EventHub::deliverAll(std::vector<EventDelivery> deliveries) {
  for (EventDelivery& delivery : deliveries) deliver(std::move(delivery), nullptr);
}

void EventHub::emit(const std::string& event, const json& payload, const std::optional<std::string>& target) {
  emit(event, payload, target, event);
}

void EventHub::emit(const std::string& event, const json& payload, const std::optional<std::string>& target,
                    const std::optional<std::string>& missedKind) {
  deliverAll(routing_->emit(event, payload, target, missedKind));
}

bool EventHub::hasListener(const std::string& event, const std::optional<std::string>& target) const {
  return routing_->hasListener(event, target);
}

Result<int> EventHub::registerAppListener(WebKitWebView* view, DocumentId document, const std::string& event) {
  return routing_->registerApp(document, viewIdOf(view), event);
}

bool EventHub::removeAppListener(DocumentId document, const std::string& event, int id) {
  return routing_->removeApp(document, event, id);
}

void EventHub::offerAppEventAndWait(const std::string& event, int limitMs) {
  // Shared with the answers: one that comes after the time limit must still
  // find it.
  auto pending = std::make_shared<int>(0);
  for (EventDelivery& delivery : routing_->offerApp(event)) {
    ++*pending;
    deliver(std::move(delivery), [pending] { --*pending; });
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
  GMainContext* context = g_main_context_default();
  while (*pending > 0 && std::chrono::steady_clock::now() < deadline) {
    if (!g_main_context_iteration(context, FALSE)) g_usleep(1000);
  }
}

bool EventHub::hasAppRegistration(const std::string& event) const { return routing_->hasAppRegistration(event); }

void EventHub::offerAppEvent(const std::string& event, int limitMs, std::function<void()> done) {
  // Shared by the answers and the time limit; whichever comes last frees it.
  struct Offer {
    int pending = 0;
    std::function<void()> done;
    guint timer = 0;
    void finish() {
      if (timer != 0) g_source_remove(timer);
      timer = 0;
      if (done) std::exchange(done, nullptr)();
    }
  };
  using OfferRef = std::shared_ptr<Offer>;
  auto offer = std::make_shared<Offer>();
  offer->done = std::move(done);
  std::vector<EventDelivery> deliveries = routing_->offerApp(event);
  offer->pending = static_cast<int>(deliveries.size());
  const auto freeOffer = [](gpointer data) { delete static_cast<OfferRef*>(data); };
  if (deliveries.empty()) {
    // Still from the loop, as the answers would be.
    g_idle_add_full(
        G_PRIORITY_DEFAULT,
        [](gpointer data) {
          (*static_cast<OfferRef*>(data))->finish();
          return G_SOURCE_REMOVE;
        },
        new OfferRef(offer), freeOffer);
    return;
  }
  offer->timer = g_timeout_add_full(
      G_PRIORITY_DEFAULT, static_cast<guint>(limitMs),
      [](gpointer data) {
        Offer& o = **static_cast<OfferRef*>(data);
        o.timer = 0;
        o.finish();
        return G_SOURCE_REMOVE;
      },
      new OfferRef(offer), freeOffer);
  for (EventDelivery& delivery : deliveries) {
    // A page that went away answers too: it counts as answered.
    deliver(std::move(delivery), [offer] {
      if (--offer->pending == 0) offer->finish();
    });
  }
}

void EventHub::watchAppRegistrations(std::function<void()> observer) { registrationObserver_ = std::move(observer); }

void EventHub::appRegistrationsChanged() {
  if (registrationObserver_) registrationObserver_();
}

void EventHub::documentShown(WebKitWebView* view, DocumentId document) {
  if (std::optional<EventDelivery> missed = routing_->shown(document, viewIdOf(view)))
    deliver(std::move(*missed), nullptr);
}

void EventHub::documentHidden(DocumentId document) { routing_->hidden(document); }

void EventHub::forgetDocument(DocumentId document) {
  // Whoever follows the registrations (the sleep inhibitor) hears of the change.
  if (routing_->forgetDocument(document)) appRegistrationsChanged();
}

void EventHub::forgetView(WebKitWebView* view) {
  if (routing_->forgetView(viewIdOf(view))) appRegistrationsChanged();
}

}  // namespace lockvale::bridge
