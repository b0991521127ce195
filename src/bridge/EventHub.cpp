#include "bridge/EventHub.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <utility>

#include "base/GObjectRef.h"

namespace lockvale::bridge {
namespace {

using nlohmann::json;

// ASCII only, so the text is a valid script expression whatever it holds.
std::string scriptLiteral(const json& value) { return value.dump(-1, ' ', true, json::error_handler_t::replace); }

struct DeliveryAnswer {
  int* pending;
};

// Ends an evaluation whose value nobody reads: the value and any error are
// released here.
void finishEvaluation(GObject* view, GAsyncResult* result) {
  g_autoptr(GError) error = nullptr;
  GObjectRef<JSCValue>::adopt(webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, &error));
}

void onDelivered(GObject* view, GAsyncResult* result, gpointer data) {
  std::unique_ptr<DeliveryAnswer> answer(static_cast<DeliveryAnswer*>(data));
  finishEvaluation(view, result);
  // A page that went away or has no bridge answers with an error: nothing to do.
  if (answer->pending) --*answer->pending;
}

}  // namespace

bool isValidEventName(std::string_view name) {
  if (name.empty()) return false;
  return std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '/' ||
           c == ':' || c == '_';
  });
}

EventHub::EventHub(std::string deliveryKey) : deliveryKey_(std::move(deliveryKey)) {}

int EventHub::listen(WebKitWebView* view, DocumentId document, const std::string& webviewLabel,
                     const std::string& event) {
  const int id = nextId_++;
  listeners_.push_back(Listener{id, event, webviewLabel, view, document});
  return id;
}

bool EventHub::unlisten(WebKitWebView* view, const std::string& event, int id) {
  auto it = std::find_if(listeners_.begin(), listeners_.end(), [&](const Listener& l) {
    return l.id == id && l.event == event && l.view == view;
  });
  if (it == listeners_.end()) return false;
  listeners_.erase(it);
  return true;
}

std::string EventHub::deliveryScript(const Listener& listener, const json& payload) const {
  const json message{{"event", listener.event}, {"id", listener.id}, {"payload", payload}};
  return "window.__lockvale.__deliver(" + scriptLiteral(deliveryKey_) + ", " + scriptLiteral(message) + ");";
}

void EventHub::deliver(const Listener& listener, const json& payload, int* pending) {
  const std::string script = deliveryScript(listener, payload);
  webkit_web_view_evaluate_javascript(listener.view, script.c_str(), static_cast<gssize>(script.size()), nullptr,
                                      nullptr, nullptr, onDelivered, new DeliveryAnswer{pending});
}

void EventHub::emit(const std::string& event, const json& payload, const std::optional<std::string>& target) {
  // Copy: delivery is asynchronous, but a listener list must not change
  // under the walk if a caller adds one.
  const std::vector<Listener> listeners = listeners_;
  for (const Listener& listener : listeners) {
    if (listener.event != event) continue;
    if (target && listener.webviewLabel != *target) continue;
    deliver(listener, payload, nullptr);
  }
}

bool EventHub::hasListener(const std::string& event, const std::optional<std::string>& target) const {
  return std::any_of(listeners_.begin(), listeners_.end(), [&](const Listener& l) {
    return l.event == event && (!target || l.webviewLabel == *target);
  });
}

int EventHub::registerAppListener(WebKitWebView* view, DocumentId document, const std::string& event) {
  const int id = nextId_++;
  appRegistrations_.push_back(AppRegistration{id, event, view, document});
  return id;
}

bool EventHub::removeAppListener(WebKitWebView* view, const std::string& event, int id) {
  auto it = std::find_if(appRegistrations_.begin(), appRegistrations_.end(), [&](const AppRegistration& r) {
    return r.id == id && r.event == event && r.view == view;
  });
  if (it == appRegistrations_.end()) return false;
  appRegistrations_.erase(it);
  return true;
}

void EventHub::offerAppEventAndWait(const std::string& event, int limitMs) {
  // Static: an answer that comes after the time limit must still find it.
  static int pending = 0;
  pending = 0;
  for (const Listener& listener : appEventListeners(event)) {
    ++pending;
    deliver(listener, nullptr, &pending);
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
  GMainContext* context = g_main_context_default();
  while (pending > 0 && std::chrono::steady_clock::now() < deadline) {
    if (!g_main_context_iteration(context, FALSE)) g_usleep(1000);
  }
}

bool EventHub::hasAppRegistration(const std::string& event) const {
  return std::any_of(appRegistrations_.begin(), appRegistrations_.end(),
                     [&](const AppRegistration& r) { return r.event == event; });
}

std::vector<EventHub::Listener> EventHub::appEventListeners(const std::string& event) const {
  std::vector<Listener> found;
  for (const Listener& listener : listeners_) {
    if (listener.event != "app:" + event) continue;
    const bool registered = std::any_of(appRegistrations_.begin(), appRegistrations_.end(), [&](const auto& r) {
      return r.document == listener.document && r.event == event;
    });
    if (registered) found.push_back(listener);
  }
  return found;
}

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
  auto offer = std::make_shared<Offer>();
  offer->done = std::move(done);
  const std::vector<Listener> listeners = appEventListeners(event);
  offer->pending = static_cast<int>(listeners.size());
  if (listeners.empty()) {
    // Still from the loop, as the answers would be.
    g_idle_add_full(
        G_PRIORITY_DEFAULT,
        [](gpointer data) {
          (*static_cast<std::shared_ptr<Offer>*>(data))->finish();
          return G_SOURCE_REMOVE;
        },
        new std::shared_ptr<Offer>(offer), [](gpointer data) { delete static_cast<std::shared_ptr<Offer>*>(data); });
    return;
  }
  offer->timer = g_timeout_add_full(
      G_PRIORITY_DEFAULT, static_cast<guint>(limitMs),
      [](gpointer data) {
        Offer& o = **static_cast<std::shared_ptr<Offer>*>(data);
        o.timer = 0;
        o.finish();
        return G_SOURCE_REMOVE;
      },
      new std::shared_ptr<Offer>(offer), [](gpointer data) { delete static_cast<std::shared_ptr<Offer>*>(data); });
  for (const Listener& listener : listeners) {
    const std::string script = deliveryScript(listener, nullptr);
    webkit_web_view_evaluate_javascript(
        listener.view, script.c_str(), static_cast<gssize>(script.size()), nullptr, nullptr, nullptr,
        [](GObject* view, GAsyncResult* result, gpointer data) {
          std::unique_ptr<std::shared_ptr<Offer>> held(static_cast<std::shared_ptr<Offer>*>(data));
          finishEvaluation(view, result);
          // A page that went away answers with an error: it counts as answered.
          if (--(*held)->pending == 0) (*held)->finish();
        },
        new std::shared_ptr<Offer>(offer));
  }
}

void EventHub::watchAppRegistrations(std::function<void()> observer) { registrationObserver_ = std::move(observer); }

void EventHub::appRegistrationsChanged() {
  if (registrationObserver_) registrationObserver_();
}

void EventHub::forgetDocument(DocumentId document) {
  std::erase_if(listeners_, [document](const Listener& l) { return l.document == document; });
  // Whoever follows the registrations (the sleep inhibitor) hears of the change.
  if (std::erase_if(appRegistrations_, [document](const AppRegistration& r) { return r.document == document; }) > 0) {
    appRegistrationsChanged();
  }
}

void EventHub::forgetView(WebKitWebView* view) {
  std::erase_if(listeners_, [view](const Listener& l) { return l.view == view; });
  if (std::erase_if(appRegistrations_, [view](const AppRegistration& r) { return r.view == view; }) > 0) {
    appRegistrationsChanged();
  }
}

}  // namespace lockvale::bridge
