/*
 * Decides from the window's recorded documents and the download's own address whether a download
 * is saved, and also classifies answers and context menu addresses. topCommitted and frameLoading
 * update WindowDocuments as the page loads, and judgeDownload reads it later, so a decision
 * reflects only what has been recorded by then.
 */
#include "downloads/SaveOrigin.h"

#include <utility>

#include "url/VaultDomain.h"

namespace lockvale::downloads {
namespace {

bool isVaultAddress(const url::Url& address, std::string_view vaultHost) {
  return isVaultOrigin(address.origin(), vaultHost);
}

SaveDecision saved() { return SaveDecision{true, ""}; }
SaveDecision refused(std::string why) { return SaveDecision{false, std::move(why)}; }

constexpr const char* kNotFromVault = "the window does not show a vault document";
constexpr const char* kForeignFrame =
    "a frame of the page shows a document of another origin, which may have started it";

// The address may be on the vault host or a subdomain of it. A Referer, when present, must parse
// to the exact vault origin and then decides alone, foreign frames or not. With no Referer the
// starter is unknown, so any foreign frame refuses.
SaveDecision judgeHttps(const url::Url& address, const DownloadRequest& request, const WindowDocuments& documents) {
  if (!url::isVaultDomainHost(address.hostname(), documents.vaultHost()))
    return refused("its address is outside the vault domain");
  if (request.referrer) {
    const Result<url::Url> starter = url::parse(*request.referrer);
    if (!starter || !isVaultAddress(*starter, documents.vaultHost())) {
      return refused("a document of another origin started it");
    }
    return saved();
  }
  if (documents.foreignFrame()) return refused(kForeignFrame);
  return saved();
}

}  // namespace

bool isVaultOrigin(const url::Origin& origin, std::string_view vaultHost) {
  return !origin.opaque && origin.scheme == "https" && origin.host == vaultHost && !origin.port;
}

WindowDocuments::WindowDocuments(std::string vaultHost) : vaultHost_(std::move(vaultHost)) {}

void WindowDocuments::topCommitted(const url::Url& address, bool hadForeignFrame) {
  // A new top document resets the foreign-frame flag to whatever the caller says it brings with
  // it.
  topIsVault_ = isVaultAddress(address, vaultHost_);
  foreignFrame_ = hadForeignFrame;
}

void WindowDocuments::frameLoading(const url::Url& address) {
  // about: frames change nothing. Every other frame that is not of the vault origin sets the flag,
  // which stays set until the next top commit.
  if (address.scheme() == "about") return;
  if (!isVaultAddress(address, vaultHost_)) foreignFrame_ = true;
}

SaveDecision judgeDownload(const DownloadRequest& request, const WindowDocuments& documents) {
  // Nothing is saved while the top document is not the vault's, whatever the address.
  if (!documents.topIsVault()) return refused(kNotFromVault);
  const Result<url::Url> address = url::parse(request.address);
  if (!address) return refused("its address does not parse");
  const std::string& scheme = address->scheme();
  // A blob carries the origin of the document that made it, so it is judged on that alone, even
  // beside a foreign frame.
  if (scheme == "blob") {
    if (!isVaultAddress(*address, documents.vaultHost()))
      return refused("the blob was made by a document of another origin");
    return saved();
  }
  if (scheme == "data") {
    if (documents.foreignFrame()) return refused(kForeignFrame);
    return saved();
  }
  if (scheme == "https") return judgeHttps(*address, request, documents);
  return refused("its scheme is never saved");
}

bool isSaveableAddress(const url::Url& address, std::string_view vaultHost) {
  const std::string& scheme = address.scheme();
  if (scheme == "https") return url::isVaultDomainHost(address.hostname(), vaultHost);
  if (scheme == "blob") return isVaultAddress(address, vaultHost);
  return scheme == "data";
}

ResponseFate responseFate(std::string_view scheme, bool topFrame, bool attachment, bool typeShown) {
  if (scheme == "blob" || scheme == "data") return topFrame ? ResponseFate::Save : ResponseFate::Refuse;
  return attachment || !typeShown ? ResponseFate::Save : ResponseFate::Show;
}

// Keeps only the scheme and host, so no path, query, data payload or blob identifier reaches the
// log; a blob is named by its maker's origin.
std::string describeAddress(std::string_view address) {
  const Result<url::Url> parsed = url::parse(address);
  if (!parsed) return "an address that does not parse";
  if (parsed->scheme() == "blob") {
    const url::Origin origin = parsed->origin();
    return "a blob: of " + origin.serialize();
  }
  if (parsed->hostname().empty()) return "a " + parsed->scheme() + ": address";
  return parsed->scheme() + "://" + parsed->host() + "/";
}

}  // namespace lockvale::downloads
