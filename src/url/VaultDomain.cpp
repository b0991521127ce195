/*
 * Accepts a host that equals the vault host or ends in a dot followed by it: for "v.io", "x.v.io"
 * matches and "xv.io" does not.
 */
#include "url/VaultDomain.h"

namespace lockvale::url {

bool isVaultDomainHost(std::string_view host, std::string_view vaultHost) {
  if (host == vaultHost) return true;
  if (host.size() <= vaultHost.size()) return false;
  const std::string_view tail = host.substr(host.size() - vaultHost.size() - 1);
  return tail.front() == '.' && tail.substr(1) == vaultHost;
}

}  // namespace lockvale::url
