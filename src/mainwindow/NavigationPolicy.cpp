#include "mainwindow/NavigationPolicy.h"

#include <array>
#include <utility>

namespace lockvale::mainwindow {

bool isVaultDomainHost(std::string_view host, std::string_view vaultHost) {
  if (host == vaultHost) return true;
  if (host.size() <= vaultHost.size()) return false;
  const std::string_view tail = host.substr(host.size() - vaultHost.size() - 1);
  return tail.front() == '.' && tail.substr(1) == vaultHost;
}

bool isDesktopHandOffScheme(std::string_view scheme) {
  static constexpr std::array<std::string_view, 4> kHandedOff = {"http", "https", "mailto",
                                                                  "tel"};
  for (std::string_view allowed : kHandedOff) {
    if (scheme == allowed) return true;
  }
  return false;
}

NavigationPolicy::NavigationPolicy(std::string vaultHost, HandOff handOff)
    : vaultHost_(std::move(vaultHost)), handOff_(std::move(handOff)) {}

bool NavigationPolicy::decide(const url::Url& destination, bool userGesture) const {
  // hostname() is empty for a URL without a host, which the rule refuses.
  if (isVaultDomainHost(destination.hostname(), vaultHost_)) return true;
  if (isDesktopHandOffScheme(destination.scheme()) && handOff_) handOff_(destination.href(), userGesture);
  return false;
}

}  // namespace lockvale::mainwindow
