#pragma once
// The host parser: domains, IPv4 and IPv6 addresses, opaque hosts.
// Results are kept in their serialised form, which is what URLs carry.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/Result.h"

namespace lockvale::url::detail {

using Ipv6Address = std::array<uint16_t, 8>;

// Parses the host text of a URL (UTF-8, still percent-encoded).
// `isOpaque` is true for non-special schemes.
Result<std::string> parseHost(std::string_view input, bool isOpaque);

// True when the last label (ignoring one trailing dot) looks like a number,
// which makes the whole host an IPv4 address or nothing.
bool endsInNumber(std::string_view domain);

Result<uint32_t> parseIpv4(std::string_view input);
Result<Ipv6Address> parseIpv6(std::string_view input);
std::string serializeIpv4(uint32_t address);
// Without the brackets; the longest run of two or more zero pieces is "::".
std::string serializeIpv6(const Ipv6Address& address);

}  // namespace lockvale::url::detail
