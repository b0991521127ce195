/*
 * Exercises EventRouting only through its public calls. Documents are marked shown or hidden per
 * view, and listeners and application-event registrations are added and removed per document. emit
 * and offerApp return one EventDelivery per receiving document. Several tests depend on call
 * order: showing a second document of a view hides the first, a hidden document stores what it
 * missed under the kind passed as emit's last argument, and the next shown call hands that back
 * once. Bounds on listeners, registrations and missed messages are checked against the class's own
 * constants, not fixed numbers.
 */
#include "bridge/EventRouting.h"

#include <gtest/gtest.h>

namespace lockvale::bridge {
namespace {

using nlohmann::json;

constexpr ViewId kView = 7;
constexpr ViewId kOtherView = 8;

// Document 1 and 2 in view 7 (2 the newer, so 1 is hidden once 2 is shown),
// document 3 in view 8 with the label "other".
class EventRoutingTest : public ::testing::Test {
 protected:
  // Keeps the order emit returned, so the vector comparisons below also pin the delivery order,
  // not just membership.
  std::vector<DocumentId> documentsOf(const std::vector<EventDelivery>& deliveries) {
    std::vector<DocumentId> documents;
    for (const EventDelivery& delivery : deliveries) documents.push_back(delivery.document);
    return documents;
  }
  // Event names only; the tests check payloads separately by index.
  std::vector<std::string> namesOf(const EventDelivery& delivery) {
    std::vector<std::string> names;
    for (const PageEventMessage& message : delivery.messages) names.push_back(message.event);
    return names;
  }
  // Passes no label filter and uses the event name as the kind, so a hidden document keeps only
  // the newest message of that event.
  std::vector<EventDelivery> emit(const std::string& event, json payload = nullptr) {
    return routing_.emit(event, payload, std::nullopt, event);
  }

  EventRouting routing_;
};

TEST_F(EventRoutingTest, AnEventIsOneDeliveryPerListeningDocumentHoweverManyListenersItHas) {
  routing_.shown(1, kView);
  // A thousand listens by the same document for the same event; the assertions below still expect
  // one delivery holding one message.
  for (int i = 0; i < 1000; ++i) ASSERT_TRUE(routing_.listen(1, kView, "main", "tick").ok());
  routing_.shown(3, kOtherView);
  ASSERT_TRUE(routing_.listen(3, kOtherView, "other", "tick").ok());
  ASSERT_TRUE(routing_.listen(3, kOtherView, "other", "tock").ok());

  // Document 3 listens to both tick and tock but gets only the emitted event, in its own delivery
  // after document 1's.
  const std::vector<EventDelivery> deliveries = emit("tick", json{{"n", 1}});
  ASSERT_EQ(documentsOf(deliveries), (std::vector<DocumentId>{1, 3}));
  EXPECT_EQ(deliveries[0].view, kView);
  EXPECT_EQ(deliveries[1].view, kOtherView);
  ASSERT_EQ(deliveries[0].messages.size(), 1u);
  EXPECT_EQ(deliveries[0].messages[0].payload, (json{{"n", 1}}));
  EXPECT_EQ(documentsOf(emit("tock")), (std::vector<DocumentId>{3}));
  // An event nobody listens to gives an empty result, not an error.
  EXPECT_TRUE(emit("nobody").empty());
  // The third argument narrows delivery to documents that listened under that label: "other"
  // reaches only document 3, and an unknown label reaches none.
  EXPECT_EQ(documentsOf(routing_.emit("tick", nullptr, "other", "tick")), (std::vector<DocumentId>{3}));
  EXPECT_TRUE(routing_.emit("tick", nullptr, "elsewhere", "tick").empty());
}

TEST_F(EventRoutingTest, AListenerIsRemovedOnlyByItsOwnDocument) {
  const int first = *routing_.listen(1, kView, "main", "tick");
  const int second = *routing_.listen(1, kView, "main", "tick");
  const int foreign = *routing_.listen(3, kOtherView, "other", "tick");
  // Each listen returns a fresh id, even for the same document and event.
  EXPECT_NE(first, second);
  // unlisten removes only when document, event and id all match; any mismatch returns false and
  // leaves the listener in place.
  EXPECT_FALSE(routing_.unlisten(3, "tick", first)) << "another document's listener";
  EXPECT_FALSE(routing_.unlisten(1, "tock", first)) << "another event";
  EXPECT_TRUE(routing_.unlisten(1, "tick", first));
  EXPECT_FALSE(routing_.unlisten(1, "tick", first)) << "already gone";
  // Document 1 still has its second listener, so it stays a recipient.
  EXPECT_EQ(documentsOf(emit("tick")), (std::vector<DocumentId>{1, 3}));
  EXPECT_TRUE(routing_.unlisten(1, "tick", second));
  EXPECT_EQ(documentsOf(emit("tick")), (std::vector<DocumentId>{3}));
  EXPECT_TRUE(routing_.unlisten(3, "tick", foreign));
  // hasListener turns false only once the last listener of the event, from any document, is gone.
  EXPECT_FALSE(routing_.hasListener("tick"));
}

TEST_F(EventRoutingTest, AHiddenDocumentGetsNothingAndLearnsTheLatestOfEachKindWhenShown) {
  routing_.shown(1, kView);
  ASSERT_TRUE(routing_.listen(1, kView, "main", "window:resized").ok());
  ASSERT_TRUE(routing_.listen(1, kView, "main", "menu:activated").ok());
  ASSERT_TRUE(routing_.listen(1, kView, "main", "app:session-locked").ok());
  ASSERT_TRUE(routing_.listen(1, kView, "main", "app:session-unlocked").ok());
  // Registered under the bare name; offerApp delivers it to listeners of the "app:"-prefixed
  // event.
  ASSERT_TRUE(routing_.registerApp(1, kView, "session-locked").ok());
  ASSERT_TRUE(routing_.registerApp(1, kView, "session-unlocked").ok());
  routing_.hidden(1);  // into the page cache; a subdomain page is shown

  // Nothing is delivered to a hidden document; the routing keeps the message as missed instead.
  EXPECT_TRUE(routing_.emit("window:resized", json{{"width", 1}}, "main", "window:resized").empty());
  EXPECT_TRUE(routing_.emit("window:resized", json{{"width", 2}}, "main", "window:resized").empty());
  EXPECT_TRUE(routing_.offerApp("session-locked").empty());
  EXPECT_TRUE(routing_.offerApp("session-unlocked").empty());
  // Offered again after session-unlocked, so in the replay locked comes after unlocked: order
  // follows when each kind last happened.
  EXPECT_TRUE(routing_.offerApp("session-locked").empty());
  // Same event name but a different kind from the next emit, so both menu messages are kept.
  EXPECT_TRUE(
      routing_.emit("menu:activated", json{{"id", "lock-now"}}, std::nullopt, "menu:activated:lock-now").empty());
  EXPECT_TRUE(routing_.emit("menu:activated", json{{"id", "sync"}}, std::nullopt, "menu:activated:sync").empty());
  // No kind is given, so this message is not kept for the hidden document at all.
  EXPECT_TRUE(routing_.emit("window:drop", json{{"paths", {"/secret"}}}, "main", std::nullopt).empty());
  EXPECT_FALSE(routing_.isShown(1));

  // Showing the document returns its missed messages as one delivery.
  std::optional<EventDelivery> missed = routing_.shown(1, kView);
  ASSERT_TRUE(missed.has_value());
  EXPECT_EQ(missed->document, 1u);
  // In the order each kind last happened; the newer of a kind replaces the
  // older; each menu item is a kind of its own; the drop is not kept.
  EXPECT_EQ(namesOf(*missed), (std::vector<std::string>{"window:resized", "app:session-unlocked", "app:session-locked",
                                                        "menu:activated", "menu:activated"}));
  // The second resize (width 2) replaced the first under the shared kind.
  EXPECT_EQ(missed->messages[0].payload, (json{{"width", 2}}));
  EXPECT_EQ(missed->messages[3].payload, (json{{"id", "lock-now"}}));
  EXPECT_EQ(missed->messages[4].payload, (json{{"id", "sync"}}));
  EXPECT_TRUE(routing_.isShown(1));
  EXPECT_FALSE(routing_.shown(1, kView).has_value()) << "told once";
  // Once shown again, the document receives emits directly.
  EXPECT_EQ(documentsOf(emit("window:resized")), (std::vector<DocumentId>{1}));
}

TEST_F(EventRoutingTest, ANewDocumentOfTheViewHidesTheOthersAndADeliveryThatFoundAnotherKeepsItsMessages) {
  routing_.shown(1, kView);
  ASSERT_TRUE(routing_.listen(1, kView, "main", "tick").ok());
  routing_.shown(3, kOtherView);
  ASSERT_TRUE(routing_.listen(3, kOtherView, "other", "tick").ok());
  routing_.shown(2, kView);  // the view went on to another vault document
  EXPECT_FALSE(routing_.isShown(1));
  EXPECT_TRUE(routing_.isShown(3)) << "another view's document";
  // Payload 1 reaches only document 3. Document 1 is hidden, so it stores this tick as missed.
  EXPECT_EQ(documentsOf(emit("tick", 1)), (std::vector<DocumentId>{3}));

  // Document 3's delivery found another document on the screen.
  routing_.notTaken(EventDelivery{3, kOtherView, {PageEventMessage{"tick", 2, "tick"}}});
  // notTaken marks the document hidden and stores the returned message as missed, giving a count
  // of 1.
  EXPECT_FALSE(routing_.isShown(3));
  EXPECT_EQ(routing_.missedCount(3), 1u);
  // Both documents of tick are hidden now, so nobody receives this tick (payload 3). Each stores
  // it, replacing its older tick.
  EXPECT_TRUE(emit("tick", 3).empty());
  std::optional<EventDelivery> missed = routing_.shown(3, kOtherView);
  ASSERT_TRUE(missed.has_value());
  ASSERT_EQ(missed->messages.size(), 1u);
  // Payload 3 replaced the payload 2 that notTaken stored, since both share the kind "tick".
  EXPECT_EQ(missed->messages[0].payload, 3);
  // Back to document 1: document 2 is hidden now; 1 learns of the last tick.
  missed = routing_.shown(1, kView);
  ASSERT_TRUE(missed.has_value());
  // Document 1's stored tick was replaced by the later one, payload 3, emitted while it was
  // hidden.
  EXPECT_EQ(missed->messages[0].payload, 3);
}

TEST_F(EventRoutingTest, WhatAHiddenDocumentKeepsIsBounded) {
  routing_.shown(1, kView);
  ASSERT_TRUE(routing_.listen(1, kView, "main", "menu:activated").ok());
  routing_.hidden(1);
  // Ten more kinds than the count bound, so item-0 to item-9 are dropped oldest first and item-10
  // is the oldest kept.
  const std::size_t kinds = EventRouting::kMissedPerDocument + 10;
  for (std::size_t i = 0; i < kinds; ++i) {
    const std::string id = "item-" + std::to_string(i);
    routing_.emit("menu:activated", json{{"id", id}}, std::nullopt, "menu:activated:" + id);
  }
  EXPECT_EQ(routing_.missedCount(1), EventRouting::kMissedPerDocument);
  std::optional<EventDelivery> missed = routing_.shown(1, kView);
  ASSERT_TRUE(missed.has_value());
  EXPECT_EQ(missed->messages.front().payload["id"], "item-10") << "the oldest went first";
  EXPECT_EQ(missed->messages.back().payload["id"], "item-" + std::to_string(kinds - 1));

  // By size too: large payloads push the oldest out; one larger than the
  // whole bound is not kept at all.
  ASSERT_TRUE(routing_.listen(1, kView, "main", "big").ok());
  ASSERT_TRUE(routing_.listen(1, kView, "main", "huge").ok());
  routing_.hidden(1);
  // The expectation of three bigs means four quarters together are over the byte bound, so the
  // small message and the oldest big are pushed out.
  const std::string quarter(EventRouting::kMissedBytesPerDocument / 4, 'x');
  routing_.emit("menu:activated", json{{"id", "small"}}, std::nullopt, "menu:activated:small");
  for (int i = 0; i < 4; ++i) routing_.emit("big", quarter, std::nullopt, "big-" + std::to_string(i));
  // One byte over the whole bound on its own: per the expectation below, it is not kept and evicts
  // none of the bigs.
  routing_.emit("huge", std::string(EventRouting::kMissedBytesPerDocument + 1, 'y'), std::nullopt, "huge");
  missed = routing_.shown(1, kView);
  ASSERT_TRUE(missed.has_value());
  EXPECT_EQ(namesOf(*missed), (std::vector<std::string>{"big", "big", "big"}));
}

TEST_F(EventRoutingTest, AnApplicationEventGoesToDocumentsThatAreRegisteredAndListen) {
  // Document 1 listens but never registers, so it receives nothing from offerApp.
  ASSERT_TRUE(routing_.listen(1, kView, "main", "app:exit-requested").ok());  // listens, not registered
  ASSERT_TRUE(routing_.registerApp(2, kView, "exit-requested").ok());         // registered, does not listen
  ASSERT_TRUE(routing_.listen(3, kOtherView, "other", "app:exit-requested").ok());
  const int registration = *routing_.registerApp(3, kOtherView, "exit-requested");
  EXPECT_TRUE(routing_.hasAppRegistration("exit-requested"));

  std::vector<EventDelivery> deliveries = routing_.offerApp("exit-requested");
  // Only document 3 both registered the name and listens for the prefixed event.
  ASSERT_EQ(documentsOf(deliveries), (std::vector<DocumentId>{3}));
  EXPECT_EQ(deliveries[0].messages[0].event, "app:exit-requested");
  // An application event carries no payload, only null.
  EXPECT_EQ(deliveries[0].messages[0].payload, nullptr);

  EXPECT_FALSE(routing_.removeApp(2, "exit-requested", registration)) << "another document's registration";
  EXPECT_TRUE(routing_.removeApp(3, "exit-requested", registration));
  // With its only registration removed, document 3 no longer receives the event even though it
  // still listens.
  EXPECT_TRUE(routing_.offerApp("exit-requested").empty());
}

TEST_F(EventRoutingTest, ForgettingADocumentOrAViewTakesEverythingOfItAndSaysWhetherRegistrationsWent) {
  ASSERT_TRUE(routing_.listen(1, kView, "main", "tick").ok());
  ASSERT_TRUE(routing_.registerApp(2, kView, "suspending").ok());
  ASSERT_TRUE(routing_.listen(3, kOtherView, "other", "tick").ok());
  // False because document 1 held listeners but no registrations; its listener is still removed.
  EXPECT_FALSE(routing_.forgetDocument(1));
  EXPECT_EQ(documentsOf(emit("tick")), (std::vector<DocumentId>{3}));
  EXPECT_FALSE(routing_.forgetDocument(1)) << "already gone";
  // True because document 2 of this view held a registration.
  EXPECT_TRUE(routing_.forgetView(kView));
  EXPECT_FALSE(routing_.hasAppRegistration("suspending"));
  // The other view held only a listener, so this is false, yet that listener goes too.
  EXPECT_FALSE(routing_.forgetView(kOtherView));
  EXPECT_FALSE(routing_.hasListener("tick"));
}

TEST_F(EventRoutingTest, ADocumentHasAtMostItsShareOfListeners) {
  // The refusal names the bound as 10000, which the loop reaches through kMaxListenersPerDocument.
  const std::string refusal = "a page may have at most 10000 event listeners at once; remove some with unlisten";
  int first = 0;
  for (std::size_t n = 0; n < EventRouting::kMaxListenersPerDocument; ++n) {
    // Alternating between two events shows that the bound counts all of a document's listeners
    // together.
    Result<int> id = routing_.listen(1, kView, "main", n % 2 ? "tick" : "tock");
    ASSERT_TRUE(id.ok()) << n;
    if (n == 0) first = *id;
  }
  Result<int> refused = routing_.listen(1, kView, "main", "tick");
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().text, refusal);
  // Another document listens as before; one removed makes room for one.
  EXPECT_TRUE(routing_.listen(3, kOtherView, "other", "tick").ok());
  // first was made at n == 0, which is even, so it listens for "tock".
  ASSERT_TRUE(routing_.unlisten(1, "tock", first));
  EXPECT_TRUE(routing_.listen(1, kView, "main", "tick").ok());
  // The one freed slot is used again, so the document is back at its bound.
  EXPECT_FALSE(routing_.listen(1, kView, "main", "tick").ok());
  // An unlisten that removes nothing makes no room.
  EXPECT_FALSE(routing_.unlisten(1, "tock", first));
  EXPECT_FALSE(routing_.listen(1, kView, "main", "tick").ok());
  // A document that is gone takes its count with it.
  routing_.forgetDocument(1);
  EXPECT_TRUE(routing_.listen(1, kView, "main", "tick").ok());
}

TEST_F(EventRoutingTest, ADocumentHasAtMostItsShareOfApplicationRegistrations) {
  std::vector<int> ids;
  for (std::size_t n = 0; n < EventRouting::kMaxAppRegistrationsPerDocument; ++n) {
    // Every registration uses the same name; the bound still counts each one.
    Result<int> id = routing_.registerApp(1, kView, "exit-requested");
    ASSERT_TRUE(id.ok()) << n;
    ids.push_back(*id);
  }
  // Refused although the name differs: the bound is per document, not per name.
  Result<int> refused = routing_.registerApp(1, kView, "session-locked");
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().text,
            "a page may have at most 100 application-event registrations at once; remove some with "
            "app/remove_listener");
  // Another document's share is untouched by document 1 reaching its bound.
  EXPECT_TRUE(routing_.registerApp(3, kOtherView, "exit-requested").ok());
  ASSERT_TRUE(routing_.removeApp(1, "exit-requested", ids[0]));
  EXPECT_TRUE(routing_.registerApp(1, kView, "session-locked").ok());
}

}  // namespace
}  // namespace lockvale::bridge
