#pragma once
// The two page scripts of the command bridge as text, ready to inject: the
// page-side interface (page world, no authority) and the privileged half (the
// bridge's own script world), and the names they share with the native side.

#include <string>
#include <string_view>
#include <vector>

#include "bridge/DocumentKeys.h"
#include "bridge/EventRouting.h"
#include "url/Url.h"

namespace lockvale::bridge {

inline constexpr const char* kBridgeScheme = "lvipc";
inline constexpr const char* kAssetScheme = "lvasset";
inline constexpr const char* kBridgeMessageHandler = "lockvale";
// The script world of the privileged half; its message handler is
// registered for this world alone.
inline constexpr const char* kBridgeWorld = "lockvale-bridge";
// The message with which a vault document's privileged half asks for its key.
inline constexpr const char* kDocumentKeyRequest = "lockvale:document-key";
// Followed by its key: a vault document unloaded for good, or one that
// relaxed its effective domain and gives up its key.
inline constexpr const char* kDocumentGonePrefix = "lockvale:document-gone:";
// Followed by its key: a vault document put in the page cache, and one
// shown from it again.
inline constexpr const char* kDocumentHiddenPrefix = "lockvale:document-hidden:";
inline constexpr const char* kDocumentShownPrefix = "lockvale:document-shown:";

// What an event delivery evaluates to in the view's current document: the
// addressed document took it, or is not the one shown, or takes no events
// (it relaxed its effective domain, or has no page-side interface).
inline constexpr const char* kDeliveryTaken = "taken";
inline constexpr const char* kDeliveryElsewhere = "elsewhere";
inline constexpr const char* kDeliveryClosed = "closed";

// After "Command " + key: the refusal of every request of a document whose
// effective domain was relaxed (document.domain set).
inline constexpr const char* kRelaxedDomainRefusal = " refused: document.domain was set in this document";

// The page-side interface. It holds nothing secret.
std::string bridgeScript();

// The privileged half, with the vault origin it admits to document keys and
// the run's remote key written in.
std::string authorityScript(const url::Url& frontend, std::string_view remoteKey);

// Hands `messages` to the listeners of `document`, evaluated in the bridge's
// script world of the view's current document (see the kDelivery* results).
std::string eventDeliveryScript(DocumentId document, const std::vector<PageEventMessage>& messages);

// The templates as built into the program (BridgeScript.js, AuthorityScript.js).
std::string_view bridgeScriptTemplate();
std::string_view authorityScriptTemplate();

}  // namespace lockvale::bridge
