#pragma once
// Whether one command request may run: the table lookup and the
// enforcement step that turns it into a reply.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "permissions/CommandGrant.h"
#include "permissions/PagePermissionSet.h"
#include "permissions/RequestOrigin.h"

namespace lockvale::permissions {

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
  std::string errorText;  // the page's failure text unless Dispatch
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
