#pragma once
// The page side of the command bridge as text, ready to inject, and the URL
// pattern that tells the engine which documents get which request key.

#include <string>
#include <string_view>

#include "url/Url.h"

namespace lockvale::shell {

inline constexpr const char* kBridgeScheme = "lvipc";
inline constexpr const char* kAssetScheme = "lvasset";
inline constexpr const char* kBridgeMessageHandler = "lockvale";

// The bridge script with the keys written in. Keys are hex, so they need no
// escaping inside the script's string literals.
std::string bridgeScript(std::string_view requestKey, std::string_view deliveryKey);

// The engine's user-script pattern for every document of the origin of
// `frontend` ("https://host/*"), used as the allow list of the local-key
// script and the block list of the remote-key one.
std::string originDocumentPattern(const url::Url& frontend);

// The template as built into the program (BridgeScript.js).
std::string_view bridgeScriptTemplate();

}  // namespace lockvale::shell
