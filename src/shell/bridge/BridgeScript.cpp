/*
 * Fills the built-in bridge template with this run's keys and the channel names, and turns a
 * frontend URL into the engine's document pattern for that URL's origin.
 */
#include "shell/bridge/BridgeScript.h"

namespace lockvale::shell {
namespace {

void replaceAll(std::string& text, std::string_view placeholder, std::string_view value) {
  // Searching resumes just past the inserted value, so a value that itself holds the placeholder
  // is never replaced again.
  for (std::size_t at = text.find(placeholder); at != std::string::npos;
       at = text.find(placeholder, at + value.size())) {
    text.replace(at, placeholder.size(), value);
  }
}

}  // namespace

std::string bridgeScript(std::string_view requestKey, std::string_view deliveryKey) {
  std::string script(bridgeScriptTemplate());
  replaceAll(script, "@REQUEST_KEY@", requestKey);
  replaceAll(script, "@DELIVERY_KEY@", deliveryKey);
  replaceAll(script, "@CHANNEL_SCHEME@", kBridgeScheme);
  replaceAll(script, "@MESSAGE_HANDLER@", kBridgeMessageHandler);
  return script;
}

std::string originDocumentPattern(const url::Url& frontend) {
  return frontend.scheme() + "://" + frontend.hostname() + "/*";
}

}  // namespace lockvale::shell
