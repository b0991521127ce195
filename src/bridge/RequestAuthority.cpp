/*
 * Decides from a request's key, view, channel and Origin header whether to drop it, reject it with
 * an error, or pass it on with a local or remote origin, and whether to revoke the key.
 * judgeAuthority checks the remote key first, then asks DocumentKeys which document and view a key
 * was issued to. The two key-specific helpers then branch on channel.
 */
#include "bridge/RequestAuthority.h"

#include "permissions/OriginHeader.h"

namespace lockvale::bridge {
namespace {

RequestAuthority judged(permissions::RequestOrigin origin, bool revokeKey = false) {
  return RequestAuthority{RequestAuthority::Kind::Judge, std::move(origin), 0, {}, revokeKey};
}

RequestAuthority judgedLocal(DocumentId document) {
  return RequestAuthority{RequestAuthority::Kind::Judge, permissions::RequestOrigin::local(), document, {}, false};
}

RequestAuthority rejected(std::string errorText, bool revokeKey) {
  return RequestAuthority{RequestAuthority::Kind::Reject, {}, 0, std::move(errorText), revokeKey};
}

RequestAuthority dropped(bool revokeKey) {
  return RequestAuthority{RequestAuthority::Kind::Drop, {}, 0, {}, revokeKey};
}

RequestAuthority judgeRemoteKey(const RequestFacts& facts) {
  // The message channel has no header, so the remote origin carries an empty address.
  if (facts.channel == RequestChannel::Message) return judged(permissions::RequestOrigin::remote({}));
  Result<url::Url> address = permissions::locateByOriginHeader(facts.originHeader);
  if (!address) return rejected(address.error().text, false);
  return judged(permissions::RequestOrigin::remote(address->href()));
}

RequestAuthority judgeDocumentKey(const RequestFacts& facts, DocumentId document, const permissions::OriginRule& rule) {
  if (facts.channel == RequestChannel::Message) return judgedLocal(document);
  Result<url::Url> address = permissions::locateByOriginHeader(facts.originHeader);
  // An unusable header on a document key also revokes it, unlike the same failure for the remote
  // key.
  if (!address) return rejected(address.error().text, true);
  // Exactly the vault origin: the shell's own schemes, local for other
  // requests, never hold a document key.
  if (permissions::isOnFrontendOrigin(*address, rule)) return judgedLocal(document);
  return judged(permissions::RequestOrigin::remote(address->href()), true);
}

}  // namespace

RequestAuthority judgeAuthority(const RequestFacts& facts, const DocumentKeys& keys, const std::string& remoteKey,
                                const permissions::OriginRule& rule) {
  // The empty check keeps an empty request key from matching an unset remote key.
  if (!remoteKey.empty() && facts.key == remoteKey) return judgeRemoteKey(facts);
  const std::optional<KeyOwner> owner = keys.owner(facts.key);
  if (!owner) return dropped(false);
  // The key is known but came from a view it was not issued for: dropped with revoke.
  if (owner->view != facts.view) return dropped(true);
  return judgeDocumentKey(facts, owner->document, rule);
}

}  // namespace lockvale::bridge
