#include "permissions/ClassifyOrigin.h"

#include <algorithm>

namespace lockvale::permissions {
namespace {

bool isAssetAddress(const url::Url& address, const OriginRule& rule) {
  return !rule.assetScheme.empty() && address.scheme() == rule.assetScheme && address.hasHost() &&
         address.hostname() == "localhost";
}

bool hasCustomScheme(const url::Url& address, const OriginRule& rule) {
  return std::find(rule.customSchemes.begin(), rule.customSchemes.end(), address.scheme()) != rule.customSchemes.end();
}

}  // namespace

bool isOnFrontendOrigin(const url::Url& address, const OriginRule& rule) {
  const url::Url& frontend = rule.frontendLocation;
  return address.scheme() == frontend.scheme() && address.hasHost() && frontend.hasHost() &&
         address.hostname() == frontend.hostname() && address.port() == frontend.port();
}

RequestOrigin classifyOrigin(const url::Url& address, const OriginRule& rule) {
  if (isAssetAddress(address, rule) || isOnFrontendOrigin(address, rule) || hasCustomScheme(address, rule)) {
    return RequestOrigin::local();
  }
  return RequestOrigin::remote(address.href());
}

}  // namespace lockvale::permissions
