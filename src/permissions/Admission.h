#pragma once
// Whether one command request may run: what its key names, the table lookup
// and the enforcement step that turns it into a reply.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "permissions/CommandGrant.h"
#include "permissions/PagePermissionSet.h"
#include "permissions/RequestOrigin.h"

namespace lockvale::permissions {

// A command request names its command by a key: "<family>/<command>" for a
// command of a command family, a bare name for an application command.
struct CommandKey {
  std::string family;   // empty for an application command
  std::string command;  // the whole key for an application command

  bool isFamilyCommand() const { return !family.empty(); }
};

// Splits at the first "/". A key without "/", or whose family part would be
// empty (it starts with "/"), is an application command named by the whole
// key: an empty family names nothing the table or a dispatcher knows.
CommandKey splitCommandKey(std::string_view key);

// The shell's own command that fetches queued channel data; the table never
// applies to it.
inline constexpr std::string_view kChannelFetchKey = "channel/fetch";

// A key in the denied table is refused outright. Otherwise the grants of the
// allowed table are kept whose origin kind matches the request (a remote
// grant also needs its URL pattern to match the address) and whose
// web-view-label or window-label patterns match. No grant kept: nullopt.
std::optional<std::vector<CommandGrant>> admit(const PagePermissionSet& set, std::string_view key,
                                               std::string_view windowLabel, std::string_view webviewLabel,
                                               const RequestOrigin& origin);

// The page's failure texts for a request refused by the table, and for a
// key that names no command (the bridge's dispatch uses the latter too).
std::string commandNotAllowedText(std::string_view key);
std::string commandNotFoundText(std::string_view key);

enum class Enforcement { Dispatch, NotAllowed, NotFound };

struct RequestVerdict {
  Enforcement outcome = Enforcement::NotFound;
  std::string errorText;             // the page's failure text unless Dispatch
  std::vector<CommandGrant> grants;  // for the handler's scopes when Dispatch
};

// The enforcement step for one request:
//  - family command refused by admit: NotAllowed, "Command KEY not allowed
//    by ACL" (channel/fetch is not looked up and goes to Dispatch);
//  - application command: NotFound, "Command KEY not found", since the
//    program registers none (with checkApplicationCommands on, the table is
//    consulted first and a refusal is NotAllowed);
//  - otherwise Dispatch with the matching grants.
RequestVerdict judgeRequest(const PagePermissionSet& set, std::string_view key, std::string_view windowLabel,
                            std::string_view webviewLabel, const RequestOrigin& origin);

}  // namespace lockvale::permissions
