#include "bridge/BridgeScript.h"

#include <nlohmann/json.hpp>

#include "bridge/Envelope.h"

namespace lockvale::bridge {
namespace {

// The events through which the two halves talk over the shared document.
constexpr std::string_view kRequestEvent = "lockvale-bridge-request";
constexpr std::string_view kReplyEvent = "lockvale-bridge-reply";
constexpr std::string_view kReadyEvent = "lockvale-bridge-ready";
constexpr std::string_view kEventsEvent = "lockvale-bridge-events";
constexpr std::string_view kRelaxedEvent = "lockvale-bridge-relaxed";
// A global of the bridge's own script world, unreachable from the page's.
constexpr std::string_view kDeliverFunction = "__lockvaleDeliverEvents";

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
  replaceAll(script, "@EVENTS_EVENT@", kEventsEvent);
  replaceAll(script, "@RELAXED_EVENT@", kRelaxedEvent);
  replaceAll(script, "@RELAXED_REFUSAL@", kRelaxedDomainRefusal);
}

// A JavaScript string literal, ASCII only (so no line separator inside).
std::string stringLiteral(const std::string& text) {
  return nlohmann::json(text).dump(-1, ' ', true, nlohmann::json::error_handler_t::replace);
}

// The inside of a JavaScript string literal, ASCII only.
std::string stringLiteralBody(const std::string& text) {
  const std::string quoted = stringLiteral(text);
  return quoted.substr(1, quoted.size() - 2);
}

}  // namespace

std::string bridgeScript() {
  std::string script(bridgeScriptTemplate());
  writeEventNames(script);
  return script;
}

std::string authorityScript(const url::Url& frontend, std::string_view remoteKey) {
  std::string script(authorityScriptTemplate());
  replaceAll(script, "@VAULT_ORIGIN@", stringLiteralBody(frontend.origin().serialize()));
  replaceAll(script, "@REMOTE_KEY@", remoteKey);
  replaceAll(script, "@KEY_REQUEST@", kDocumentKeyRequest);
  replaceAll(script, "@DOCUMENT_GONE@", kDocumentGonePrefix);
  replaceAll(script, "@DOCUMENT_HIDDEN@", kDocumentHiddenPrefix);
  replaceAll(script, "@DOCUMENT_SHOWN@", kDocumentShownPrefix);
  replaceAll(script, "@DELIVER_FUNCTION@", kDeliverFunction);
  replaceAll(script, "@DELIVERY_TAKEN@", kDeliveryTaken);
  replaceAll(script, "@DELIVERY_ELSEWHERE@", kDeliveryElsewhere);
  replaceAll(script, "@DELIVERY_CLOSED@", kDeliveryClosed);
  replaceAll(script, "@CHANNEL_SCHEME@", kBridgeScheme);
  replaceAll(script, "@MESSAGE_HANDLER@", kBridgeMessageHandler);
  writeEventNames(script);
  return script;
}

// The messages travel as one JSON text, which the privileged half passes to
// the page half unread.
std::string eventDeliveryScript(DocumentId document, const std::vector<PageEventMessage>& messages) {
  nlohmann::json list = nlohmann::json::array();
  for (const PageEventMessage& message : messages) {
    list.push_back(nlohmann::json{{"event", message.event}, {"payload", message.payload}});
  }
  return std::string(kDeliverFunction) + "(" + std::to_string(document) + ", " + stringLiteral(jsonText(list)) + ");";
}

}  // namespace lockvale::bridge
