#pragma once
// Which vault documents listen for which events, and where each event goes.
// Everything is kept per document (the document a listener or registration
// was made by, known by its key): an event is addressed to each listening
// document once, however many listeners it has there, and never to "the page
// the view shows".
//
// A view shows one document at a time; the others it keeps (the engine's
// page cache) are hidden. A hidden document is handed nothing. It keeps, for
// when it is shown again, the latest event of each kind it missed, so that a
// vault that sat in the page cache while the session locked, the machine
// slept or the person chose its "Lock now" item learns of it at once on its
// return. Which events count as one kind is the emitter's to say (a drop is
// about the page on the screen at that moment and is not kept at all). Pure
// bookkeeping: no engine, main thread only.

#include <cstddef>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "base/Result.h"
#include "bridge/DocumentKeys.h"

namespace lockvale::bridge {

struct PageEventMessage {
  std::string event;
  nlohmann::json payload;
  // Which of the events a hidden document keeps it replaces (the page is
  // not told); none: a hidden document never learns of it.
  std::optional<std::string> missedKind;
};

// One delivery: every message for one document, in order.
struct EventDelivery {
  DocumentId document = 0;
  ViewId view = 0;
  std::vector<PageEventMessage> messages;
};

class EventRouting {
 public:
  // Kinds of missed event kept per hidden document, and the size of their
  // payloads (as JSON text) together; the oldest goes first. An event whose
  // payload alone is larger is not kept.
  static constexpr std::size_t kMissedPerDocument = 64;
  static constexpr std::size_t kMissedBytesPerDocument = 1024 * 1024;

  // What one document may hold at once. A page that registers a listener
  // per item of a long list still fits; one that listens in a loop does not
  // take the program's memory with it.
  static constexpr std::size_t kMaxListenersPerDocument = 10000;
  static constexpr std::size_t kMaxAppRegistrationsPerDocument = 100;

  // The new listener's id, or the refusal once the document has
  // kMaxListenersPerDocument.
  Result<int> listen(DocumentId document, ViewId view, const std::string& webviewLabel, const std::string& event);
  bool unlisten(DocumentId document, const std::string& event, int id);
  // Application-event registrations ("exit-requested"): a document that has
  // one is offered "app:" + event through its listeners. Refused once the
  // document has kMaxAppRegistrationsPerDocument.
  Result<int> registerApp(DocumentId document, ViewId view, const std::string& event);
  bool removeApp(DocumentId document, const std::string& event, int id);

  // Deliveries to the shown documents that listen for `event` (with a
  // target, only in views of that label). Hidden ones keep it as the latest
  // of `missedKind`; with no kind they never learn of it.
  std::vector<EventDelivery> emit(const std::string& event, const nlohmann::json& payload,
                                  const std::optional<std::string>& target,
                                  const std::optional<std::string>& missedKind);
  // "app:" + event, with a null payload, to the documents registered for
  // `event` that listen for it; hidden ones keep it (one kind per event).
  std::vector<EventDelivery> offerApp(const std::string& event);

  bool hasListener(const std::string& event, const std::optional<std::string>& target = std::nullopt) const;
  bool hasAppRegistration(const std::string& event) const;

  // The document is the one its view shows (it has just started, or come
  // back from the page cache); every other document of the view is not.
  // What it missed meanwhile, if anything, is returned for delivery.
  std::optional<EventDelivery> shown(DocumentId document, ViewId view);
  void hidden(DocumentId document);
  // A delivery found another document on the screen: the addressed one is
  // hidden and keeps the messages.
  void notTaken(const EventDelivery& delivery);

  // What belonged to the document (or to every document of the view) is
  // gone. True when application registrations went with it.
  bool forgetDocument(DocumentId document);
  bool forgetView(ViewId view);

  bool isShown(DocumentId document) const;
  std::size_t missedCount(DocumentId document) const;

 private:
  struct KeptEvent {
    PageEventMessage message;
    std::size_t bytes;
  };
  struct DocumentEvents {
    ViewId view = 0;
    std::string webviewLabel;
    bool shown = true;
    std::map<std::string, std::set<int>> listeners;         // event -> listener ids
    std::map<std::string, std::set<int>> appRegistrations;  // application event -> ids
    std::size_t listenerCount = 0;
    std::size_t appRegistrationCount = 0;
    std::vector<KeptEvent> missed;  // oldest first, one per kind
    std::size_t missedBytes = 0;
  };

  DocumentEvents& documentFor(DocumentId document, ViewId view);
  static void keepMissed(DocumentEvents& events, const PageEventMessage& message);
  // Delivers to `document` if shown, keeps the message otherwise.
  static void route(DocumentId document, DocumentEvents& events, const PageEventMessage& message,
                    std::vector<EventDelivery>& deliveries);

  std::map<DocumentId, DocumentEvents> documents_;
  int nextId_ = 1;
};

}  // namespace lockvale::bridge
