/*
 * Keeps, per document in documents_, its listener ids and application-event registrations, and
 * turns each emit or offerApp into deliveries for shown documents while hidden ones store a
 * bounded, latest-per-kind backlog. shown hands that backlog back as one delivery, and notTaken
 * puts a delivery that found another document on the screen back into it. documentFor creates
 * entries on listen, registerApp or shown, and only forgetDocument or forgetView removes them.
 * Listener and registration ids come from one counter shared by every document and both tables.
 */
#include "bridge/EventRouting.h"

#include <algorithm>
#include <string>

#include "bridge/Envelope.h"

namespace lockvale::bridge {
namespace {

// eraseId drops a set once it is empty, but a name found with an empty set still counts as none
// here.
bool hasAny(const std::map<std::string, std::set<int>>& ids, const std::string& name) {
  auto found = ids.find(name);
  return found != ids.end() && !found->second.empty();
}

// Returns false when the name or id is unknown, so callers leave their counts alone; a set left
// empty is removed.
bool eraseId(std::map<std::string, std::set<int>>& ids, const std::string& name, int id) {
  auto found = ids.find(name);
  if (found == ids.end() || found->second.erase(id) == 0) return false;
  if (found->second.empty()) ids.erase(found);
  return true;
}

}  // namespace

// Makes the entry on first use, shown by default, and overwrites its view on every call.
EventRouting::DocumentEvents& EventRouting::documentFor(DocumentId document, ViewId view) {
  DocumentEvents& events = documents_[document];
  events.view = view;
  return events;
}

Result<int> EventRouting::listen(DocumentId document, ViewId view, const std::string& webviewLabel,
                                 const std::string& event) {
  DocumentEvents& events = documentFor(document, view);
  // The bound counts ids over all event names together: the 10001st listen is refused until one is
  // removed.
  if (events.listenerCount >= kMaxListenersPerDocument) {
    return Error{"a page may have at most " + std::to_string(kMaxListenersPerDocument) +
                 " event listeners at once; remove some with unlisten"};
  }
  // Overwritten by each listen, so targeting uses the label from the document's latest listen.
  events.webviewLabel = webviewLabel;
  // Ids start at 1 and are never reused, so an id from one table is never found in the other.
  const int id = nextId_++;
  events.listeners[event].insert(id);
  ++events.listenerCount;
  return id;
}

// The count drops only when an id was really erased, so it stays equal to the total size of the
// sets.
bool EventRouting::unlisten(DocumentId document, const std::string& event, int id) {
  auto found = documents_.find(document);
  if (found == documents_.end() || !eraseId(found->second.listeners, event, id)) return false;
  --found->second.listenerCount;
  return true;
}

Result<int> EventRouting::registerApp(DocumentId document, ViewId view, const std::string& event) {
  DocumentEvents& events = documentFor(document, view);
  if (events.appRegistrationCount >= kMaxAppRegistrationsPerDocument) {
    return Error{"a page may have at most " + std::to_string(kMaxAppRegistrationsPerDocument) +
                 " application-event registrations at once; remove some with app/remove_listener"};
  }
  const int id = nextId_++;
  events.appRegistrations[event].insert(id);
  ++events.appRegistrationCount;
  return id;
}

bool EventRouting::removeApp(DocumentId document, const std::string& event, int id) {
  auto found = documents_.find(document);
  if (found == documents_.end() || !eraseId(found->second.appRegistrations, event, id)) return false;
  --found->second.appRegistrationCount;
  return true;
}

// Bytes are the payload's compact JSON text. Example: with x then y kept, a newer x removes the
// old x and goes last, leaving y, x.
void EventRouting::keepMissed(DocumentEvents& events, const PageEventMessage& message) {
  if (!message.missedKind) return;
  const std::size_t bytes = jsonText(message.payload).size();
  // The newer event of a kind replaces the older and takes its place at the
  // end: the document learns of them in the order the kinds last happened.
  std::erase_if(events.missed, [&](const KeptEvent& kept) {
    if (kept.message.missedKind != message.missedKind) return false;
    events.missedBytes -= kept.bytes;
    return true;
  });
  // Any older event of this kind is gone by now, so an oversized one leaves its kind with nothing
  // kept.
  if (bytes > kMissedBytesPerDocument) return;
  // Evicts the oldest until both bounds hold. Example: 600 KiB and 300 KiB kept, 200 KiB arriving:
  // 1100 KiB is over 1024, so the 600 KiB one goes.
  while (!events.missed.empty() &&
         (events.missed.size() >= kMissedPerDocument || events.missedBytes + bytes > kMissedBytesPerDocument)) {
    events.missedBytes -= events.missed.front().bytes;
    events.missed.erase(events.missed.begin());
  }
  events.missed.push_back(KeptEvent{message, bytes});
  events.missedBytes += bytes;
}

void EventRouting::route(DocumentId document, DocumentEvents& events, const PageEventMessage& message,
                         std::vector<EventDelivery>& deliveries) {
  if (!events.shown) {
    keepMissed(events, message);
    return;
  }
  // One message per delivery; only the backlog from shown carries several.
  deliveries.push_back(EventDelivery{document, events.view, {message}});
}

std::vector<EventDelivery> EventRouting::emit(const std::string& event, const nlohmann::json& payload,
                                              const std::optional<std::string>& target,
                                              const std::optional<std::string>& missedKind) {
  std::vector<EventDelivery> deliveries;
  const PageEventMessage message{event, payload, missedKind};
  for (auto& [document, events] : documents_) {
    // A document with no listener for the name is skipped even when its label matches; a target
    // must equal the label exactly.
    if (!hasAny(events.listeners, event)) continue;
    if (target && events.webviewLabel != *target) continue;
    route(document, events, message, deliveries);
  }
  return deliveries;
}

std::vector<EventDelivery> EventRouting::offerApp(const std::string& event) {
  std::vector<EventDelivery> deliveries;
  // The kind equals the event name, so a hidden document keeps at most one of each application
  // event.
  const PageEventMessage message{"app:" + event, nullptr, "app:" + event};
  for (auto& [document, events] : documents_) {
    // Needs both a registration for `event` and a listener for "app:" + event.
    if (!hasAny(events.appRegistrations, event) || !hasAny(events.listeners, message.event)) continue;
    route(document, events, message, deliveries);
  }
  return deliveries;
}

bool EventRouting::hasListener(const std::string& event, const std::optional<std::string>& target) const {
  return std::any_of(documents_.begin(), documents_.end(), [&](const auto& entry) {
    return hasAny(entry.second.listeners, event) && (!target || entry.second.webviewLabel == *target);
  });
}

bool EventRouting::hasAppRegistration(const std::string& event) const {
  return std::any_of(documents_.begin(), documents_.end(),
                     [&](const auto& entry) { return hasAny(entry.second.appRegistrations, event); });
}

std::optional<EventDelivery> EventRouting::shown(DocumentId document, ViewId view) {
  for (auto& [other, events] : documents_) {
    // Every other document of the same view is marked hidden first, so shown leaves only this one
    // shown in its view.
    if (events.view == view && other != document) events.shown = false;
  }
  DocumentEvents& events = documentFor(document, view);
  events.shown = true;
  if (events.missed.empty()) return std::nullopt;
  EventDelivery delivery{document, view, {}};
  // The messages move out oldest first, the order keepMissed left them in, and the backlog is
  // emptied.
  for (KeptEvent& kept : events.missed) delivery.messages.push_back(std::move(kept.message));
  events.missed.clear();
  events.missedBytes = 0;
  return delivery;
}

void EventRouting::hidden(DocumentId document) {
  auto found = documents_.find(document);
  if (found != documents_.end()) found->second.shown = false;
}

// Each message goes back through keepMissed: one without a kind is dropped, and one with a kind
// replaces any older of that kind.
void EventRouting::notTaken(const EventDelivery& delivery) {
  auto found = documents_.find(delivery.document);
  if (found == documents_.end()) return;
  found->second.shown = false;
  for (const PageEventMessage& message : delivery.messages) keepMissed(found->second, message);
}

bool EventRouting::forgetDocument(DocumentId document) {
  auto found = documents_.find(document);
  if (found == documents_.end()) return false;
  // eraseId removes empty sets, so a non-empty map means live registrations, which the caller
  // reports to the observer.
  const bool registered = !found->second.appRegistrations.empty();
  documents_.erase(found);
  return registered;
}

bool EventRouting::forgetView(ViewId view) {
  bool registered = false;
  // Removes every document of the view, whatever its shown state.
  std::erase_if(documents_, [&](const auto& entry) {
    if (entry.second.view != view) return false;
    registered = registered || !entry.second.appRegistrations.empty();
    return true;
  });
  return registered;
}

// An unknown document reads as not shown and as having nothing missed.
bool EventRouting::isShown(DocumentId document) const {
  auto found = documents_.find(document);
  return found != documents_.end() && found->second.shown;
}

std::size_t EventRouting::missedCount(DocumentId document) const {
  auto found = documents_.find(document);
  return found == documents_.end() ? 0 : found->second.missed.size();
}

}  // namespace lockvale::bridge
