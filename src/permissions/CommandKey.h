#pragma once
// A command request names its command by a key: "<family>/<command>" for a
// command of a command family, a bare name for an application command.

#include <string>
#include <string_view>

namespace lockvale::permissions {

struct CommandKey {
  std::string family;   // empty for an application command
  std::string command;  // the whole key for an application command

  bool isFamilyCommand() const { return !family.empty(); }
};

// Splits at the first "/". A key without "/", or whose family part would be
// empty (it starts with "/"), is an application command named by the whole
// key: an empty family names nothing the table or a dispatcher knows.
CommandKey splitCommandKey(std::string_view key);

}  // namespace lockvale::permissions
