/*
 * Builds the watch script by copying the built-in template and filling its three placeholders: the
 * origin as an escaped string-literal body, the handler name and the length bound.
 */
#include "clipboard/ClipboardWatchScript.h"

#include <nlohmann/json.hpp>

namespace lockvale::clipboard {
namespace {

void replaceAll(std::string& text, std::string_view placeholder, std::string_view value) {
  for (std::size_t at = text.find(placeholder); at != std::string::npos;
       at = text.find(placeholder, at + value.size())) {
    text.replace(at, placeholder.size(), value);
  }
}

// The inside of a JavaScript string literal, ASCII only.
std::string stringLiteralBody(std::string_view text) {
  // Dumping with ensure_ascii escapes quotes, backslashes and non-ASCII characters; substr strips
  // the outer quotes.
  const std::string quoted = nlohmann::json(std::string(text)).dump(-1, ' ', true);
  return quoted.substr(1, quoted.size() - 2);
}

}  // namespace

std::string clipboardWatchScript(std::string_view vaultOrigin) {
  std::string script(clipboardWatchScriptTemplate());
  replaceAll(script, "@VAULT_ORIGIN@", stringLiteralBody(vaultOrigin));
  replaceAll(script, "@MESSAGE_HANDLER@", kClipboardWatchHandler);
  replaceAll(script, "@LONGEST_TEXT@", std::to_string(kLongestReportedText));
  return script;
}

}  // namespace lockvale::clipboard
