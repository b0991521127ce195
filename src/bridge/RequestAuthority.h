#pragma once
// Where a command request comes from, judged only from facts that page
// script cannot touch: the key it carries (document keys live only in the
// bridge's privileged script world of vault documents), the view it came
// from, and, on the command scheme, the "Origin" header that the engine sets.
// The view's current address is never consulted: it may already name the
// page that a leaving document is navigating to.

#include <optional>
#include <string>

#include "bridge/DocumentKeys.h"
#include "permissions/ClassifyOrigin.h"
#include "permissions/RequestOrigin.h"

namespace lockvale::bridge {

enum class RequestChannel { Scheme, Message };

struct RequestFacts {
  std::string key;
  ViewId view = 0;
  RequestChannel channel = RequestChannel::Message;
  // The "Origin" header of a command-scheme request; absent when it had none.
  std::optional<std::string> originHeader;
};

struct RequestAuthority {
  enum class Kind {
    Drop,    // a key this run never gave, or no longer honours: no answer at all
    Reject,  // answered with `errorText` before any command is looked at
    Judge,   // goes on to the permission table as `origin`
  };
  Kind kind = Kind::Drop;
  permissions::RequestOrigin origin;
  // The vault document that sent a request judged local; 0 for any other.
  DocumentId document = 0;
  std::string errorText;
  // The key turned up where it does not belong and is never good again.
  bool revokeKey = false;
};

// - The remote key (given to every document that is not a vault document):
//   remote, located by the Origin header on the command scheme.
// - A document key of this view: local on the message channel (only the
//   privileged world posts there); on the command scheme local only when the
//   Origin header is exactly the vault origin as well, otherwise judged remote (or
//   rejected for an unusable header) and the key revoked.
// - A document key of another view: dropped, and revoked.
// - Any other key: dropped.
RequestAuthority judgeAuthority(const RequestFacts& facts, const DocumentKeys& keys, const std::string& remoteKey,
                                const permissions::OriginRule& rule);

}  // namespace lockvale::bridge
