#include "bridge/Envelope.h"

#include <algorithm>

#include "base/ValidUtf8.h"

namespace lockvale::bridge {
namespace {

using nlohmann::json;

// Deepest nesting of brackets outside strings; stops counting once past the
// limit. Text that is not JSON may give any answer: the parser rejects it.
std::size_t nestingDepth(std::string_view text) {
  std::size_t depth = 0, deepest = 0;
  bool inString = false;
  for (std::size_t i = 0; i < text.size() && deepest <= kMaxEnvelopeDepth; ++i) {
    const char c = text[i];
    if (inString) {
      if (c == '\\') {
        ++i;
      } else if (c == '"') {
        inString = false;
      }
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      deepest = std::max(deepest, ++depth);
    } else if ((c == ']' || c == '}') && depth > 0) {
      --depth;
    }
  }
  return deepest;
}

Result<json> parseText(std::string_view text) {
  if (text.size() > kMaxEnvelopeBytes) {
    return Error{"request larger than " + std::to_string(kMaxEnvelopeBytes / (1024 * 1024)) + " MiB"};
  }
  if (!isValidUtf8(text)) return Error{"request is not valid UTF-8"};
  if (nestingDepth(text) > kMaxEnvelopeDepth) return Error{"request nested too deeply"};
  try {
    json parsed = json::parse(text, nullptr, /*allow_exceptions=*/false);
    if (parsed.is_discarded()) return Error{"request is not JSON"};
    return parsed;
  } catch (const json::exception&) {
    // Not expected with exceptions off; a page must not be able to end the
    // program should the library throw anyway.
    return Error{"request is not JSON"};
  }
}

Result<std::string> stringMember(json& document, const char* name) {
  const auto member = document.find(name);
  if (member == document.end()) return Error{std::string("request lacks \"") + name + "\""};
  if (!member->is_string()) return Error{std::string("request \"") + name + "\" is not a string"};
  return std::move(member->get_ref<std::string&>());
}

}  // namespace

Result<Envelope> decodeEnvelope(std::string_view text) {
  Result<json> parsed = parseText(text);
  if (!parsed) return parsed.error();
  json& document = *parsed;
  if (!document.is_object()) return Error{"request is not a JSON object"};

  Result<std::string> key = stringMember(document, "key");
  if (!key) return key.error();
  Result<std::string> command = stringMember(document, "cmd");
  if (!command) return command.error();
  if (command->empty()) return Error{"request \"cmd\" is empty"};

  json args = json::object();
  const auto member = document.find("args");
  if (member != document.end()) {
    if (!member->is_object()) return Error{"request \"args\" is not an object"};
    args = std::move(*member);
  }
  return Envelope{std::move(*key), std::move(*command), std::move(args)};
}

std::string encodeReply(const Result<nlohmann::json>& reply) {
  // Written by hand so that "ok" leads: json objects sort their members.
  if (reply.ok()) return "{\"ok\":true,\"value\":" + jsonText(reply.value()) + "}";
  return "{\"ok\":false,\"error\":" + jsonText(json(reply.error().text)) + "}";
}

std::string jsonText(const json& value) { return value.dump(-1, ' ', false, json::error_handler_t::replace); }

}  // namespace lockvale::bridge
