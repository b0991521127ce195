#pragma once
// The one request a second start sends the running instance, and how the
// running instance reads what arrives on a connection. Pure.

#include <cstddef>
#include <string_view>

namespace lockvale::instance {

inline constexpr std::string_view kShowRequest = "show\n";
// More than this without a line end is not a request of ours.
inline constexpr std::size_t kRequestLimit = 64;

enum class RequestReading {
  Show,        // the first line is "show"
  Ignored,     // anything else: another line, too long, or ended early
  Incomplete,  // no line end yet: read on
};

// `received` is everything read from the connection so far; `ended` tells
// whether the peer has closed its side.
RequestReading readRequest(std::string_view received, bool ended);

}  // namespace lockvale::instance
