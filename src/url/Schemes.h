#pragma once
// The special schemes and their default ports.

#include <cstdint>
#include <optional>
#include <string_view>

namespace lockvale::url {

// http, https, ws, wss, ftp and file: the schemes with hosts that are
// domains or addresses and with hierarchical paths.
bool isSpecialScheme(std::string_view scheme);

// The scheme's default port; none for file and non-special schemes.
std::optional<uint16_t> defaultPortOf(std::string_view scheme);

}  // namespace lockvale::url
