#pragma once
// The vault domain rule, shared by the navigation gate and the saving of
// downloads.

#include <string_view>

namespace lockvale::url {

// True when host is vaultHost itself or a subdomain of it at any depth.
// Byte-for-byte and case-sensitive: the URL parser has already lowered and
// normalised the host, and anything else must not be trusted.
bool isVaultDomainHost(std::string_view host, std::string_view vaultHost);

}  // namespace lockvale::url
