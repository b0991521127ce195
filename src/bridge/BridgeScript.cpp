#include "bridge/BridgeScript.h"

#include <nlohmann/json.hpp>

namespace lockvale::bridge {
namespace {

// The events through which the two halves talk over the shared document.
constexpr std::string_view kRequestEvent = "lockvale-bridge-request";
constexpr std::string_view kReplyEvent = "lockvale-bridge-reply";
constexpr std::string_view kReadyEvent = "lockvale-bridge-ready";

void replaceAll(std::string& text, std::string_view placeholder, std::string_view value) {
  for (std::size_t at = text.find(placeholder); at != std::string::npos;
       at = text.find(placeholder, at + value.size())) {
    text.replace(at, placeholder.size(), value);
  }
}

void writeEventNames(std::string& script) {
  replaceAll(script, "@REQUEST_EVENT@", kRequestEvent);
  replaceAll(script, "@REPLY_EVENT@", kReplyEvent);
  replaceAll(script, "@READY_EVENT@", kReadyEvent);
}

// The inside of a JavaScript string literal, ASCII only.
std::string stringLiteralBody(const std::string& text) {
  const std::string quoted = nlohmann::json(text).dump(-1, ' ', true);
  return quoted.substr(1, quoted.size() - 2);
}

}  // namespace

std::string bridgeScript(std::string_view deliveryKey) {
  std::string script(bridgeScriptTemplate());
  replaceAll(script, "@DELIVERY_KEY@", deliveryKey);
  writeEventNames(script);
  return script;
}

std::string authorityScript(const url::Url& frontend, std::string_view remoteKey) {
  std::string script(authorityScriptTemplate());
  replaceAll(script, "@VAULT_ORIGIN@", stringLiteralBody(frontend.origin().serialize()));
  replaceAll(script, "@REMOTE_KEY@", remoteKey);
  replaceAll(script, "@KEY_REQUEST@", kDocumentKeyRequest);
  replaceAll(script, "@DOCUMENT_GONE@", kDocumentGonePrefix);
  replaceAll(script, "@CHANNEL_SCHEME@", kBridgeScheme);
  replaceAll(script, "@MESSAGE_HANDLER@", kBridgeMessageHandler);
  writeEventNames(script);
  return script;
}

}  // namespace lockvale::bridge
