#pragma once
// The text a page script sends over either bridge channel, and the text the
// page gets back. Pages are untrusted: every malformed request becomes an
// Error, never an exception or a crash.

#include <cstddef>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "base/Result.h"

namespace lockvale::bridge {

// Largest request text accepted; more is refused before parsing, which takes
// the window's thread. Requests are small: the largest, an image's bytes,
// take 2 MiB.
inline constexpr std::size_t kMaxEnvelopeBytes = 4 * 1024 * 1024;
// Deepest nesting of arrays and objects accepted, the request object itself
// counting as the first level. Handlers copy and print
// arguments recursively; a bound keeps that off the end of the stack.
inline constexpr std::size_t kMaxEnvelopeDepth = 128;

// {"key": run key, "cmd": command key, "args": object, absent = {}}.
// Other members are ignored.
struct Envelope {
  std::string key;
  std::string command;
  nlohmann::json args;
};

Result<Envelope> decodeEnvelope(std::string_view text);

// {"ok":true,"value":VALUE} or {"ok":false,"error":TEXT}. Invalid UTF-8 in
// any string is replaced with U+FFFD rather than thrown over.
std::string encodeReply(const Result<nlohmann::json>& reply);

// `value` as compact JSON text, never throwing: invalid UTF-8 in any string
// (a page's text may hold any bytes) is replaced with U+FFFD.
std::string jsonText(const nlohmann::json& value);

}  // namespace lockvale::bridge
