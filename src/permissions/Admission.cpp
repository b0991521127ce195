/*
 * Decides whether a page's command request may run. The key is split into family and command,
 * looked up in the denied and allowed tables of a PagePermissionSet, and the allowed grants are
 * filtered by the request's origin and its window and web-view labels. judgeRequest turns the
 * outcome into a verdict, which carries the page's failure text, or the kept grants when the
 * request is dispatched.
 */
#include "permissions/Admission.h"

#include <algorithm>

namespace lockvale::permissions {
namespace {

bool originMatches(const CommandGrant& grant, const RequestOrigin& origin) {
  // A local grant matches only a local origin. A remote grant needs a non-local origin whose
  // address matches its URL pattern.
  if (grant.originKind == CommandGrant::OriginKind::Local) return origin.isLocal();
  return !origin.isLocal() && globMatches(grant.remoteUrlPattern, origin.address);
}

bool anyMatches(const std::vector<std::string>& patterns, std::string_view label) {
  return std::any_of(patterns.begin(), patterns.end(),
                     [label](const std::string& pattern) { return globMatches(pattern, label); });
}

// Either pattern list may match on its own; a grant whose two lists are both empty matches no
// label.
bool labelsMatch(const CommandGrant& grant, std::string_view windowLabel, std::string_view webviewLabel) {
  return anyMatches(grant.webviewLabelPatterns, webviewLabel) || anyMatches(grant.windowLabelPatterns, windowLabel);
}

}  // namespace

CommandKey splitCommandKey(std::string_view key) {
  const std::size_t marker = key.find('/');
  // A leading slash also gives an application command, so "/close" keeps the whole key "/close" as
  // its command.
  if (marker == std::string_view::npos || marker == 0) return CommandKey{{}, std::string(key)};
  return CommandKey{std::string(key.substr(0, marker)), std::string(key.substr(marker + 1))};
}

std::string commandNotAllowedText(std::string_view key) {
  return "Command " + std::string(key) + " not allowed by ACL";
}
std::string commandNotFoundText(std::string_view key) { return "Command " + std::string(key) + " not found"; }

std::optional<std::vector<CommandGrant>> admit(const PagePermissionSet& set, std::string_view key,
                                               std::string_view windowLabel, std::string_view webviewLabel,
                                               const RequestOrigin& origin) {
  const std::string lookup(key);
  // The denied table is checked first, so a key present in both tables is always refused.
  if (set.denied.count(lookup) != 0) return std::nullopt;
  const auto entry = set.allowed.find(lookup);
  if (entry == set.allowed.end()) return std::nullopt;
  std::vector<CommandGrant> kept;
  for (const CommandGrant& grant : entry->second) {
    if (originMatches(grant, origin) && labelsMatch(grant, windowLabel, webviewLabel)) kept.push_back(grant);
  }
  if (kept.empty()) return std::nullopt;
  return kept;
}

RequestVerdict judgeRequest(const PagePermissionSet& set, std::string_view key, std::string_view windowLabel,
                            std::string_view webviewLabel, const RequestOrigin& origin) {
  const CommandKey parts = splitCommandKey(key);
  // An application command never dispatches. When the table is checked, a refusal gives
  // NotAllowed; an admitted key still ends as NotFound.
  if (!parts.isFamilyCommand()) {
    if (set.checkApplicationCommands && !admit(set, key, windowLabel, webviewLabel, origin)) {
      return RequestVerdict{Enforcement::NotAllowed, commandNotAllowedText(key), {}};
    }
    return RequestVerdict{Enforcement::NotFound, commandNotFoundText(key), {}};
  }
  // channel/fetch is dispatched before any table lookup and carries no grants.
  if (key == kChannelFetchKey) return RequestVerdict{Enforcement::Dispatch, {}, {}};
  std::optional<std::vector<CommandGrant>> grants = admit(set, key, windowLabel, webviewLabel, origin);
  if (!grants) return RequestVerdict{Enforcement::NotAllowed, commandNotAllowedText(key), {}};
  return RequestVerdict{Enforcement::Dispatch, {}, std::move(*grants)};
}

}  // namespace lockvale::permissions
