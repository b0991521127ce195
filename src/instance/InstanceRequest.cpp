/*
 * Classifies a connection's input by its first line alone: Show on an exact match, Incomplete
 * while no line end has come, and Ignored once the peer ends or the limit is reached.
 */
#include "instance/InstanceRequest.h"

namespace lockvale::instance {

RequestReading readRequest(std::string_view received, bool ended) {
  std::size_t lineEnd = received.find('\n');
  if (lineEnd == std::string_view::npos) {
    if (ended || received.size() >= kRequestLimit) return RequestReading::Ignored;
    return RequestReading::Incomplete;
  }
  std::string_view line = received.substr(0, lineEnd + 1);
  return line == kShowRequest ? RequestReading::Show : RequestReading::Ignored;
}

}  // namespace lockvale::instance
