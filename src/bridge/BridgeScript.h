#pragma once
// The two page scripts of the command bridge as text, ready to inject: the
// page-side interface (page world, no authority) and the privileged half (the
// bridge's own script world), and the names they share with the native side.

#include <string>
#include <string_view>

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
// Followed by its key: a vault document unloaded for good.
inline constexpr const char* kDocumentGonePrefix = "lockvale:document-gone:";

// The page-side interface, with the key that lets the native side call into
// a document's listeners written in. Keys are hex: no escaping needed.
std::string bridgeScript(std::string_view deliveryKey);

// The privileged half, with the vault origin it admits to document keys and
// the run's remote key written in.
std::string authorityScript(const url::Url& frontend, std::string_view remoteKey);

// The templates as built into the program (BridgeScript.js, AuthorityScript.js).
std::string_view bridgeScriptTemplate();
std::string_view authorityScriptTemplate();

}  // namespace lockvale::bridge
