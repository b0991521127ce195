/*
 * Names the six special schemes and maps them to default ports; file is special but has no port,
 * so defaultPortOf returns nullopt for it.
 */
#include "url/Schemes.h"

namespace lockvale::url {

bool isSpecialScheme(std::string_view scheme) {
  return scheme == "http" || scheme == "https" || scheme == "ws" || scheme == "wss" || scheme == "ftp" ||
         scheme == "file";
}

std::optional<uint16_t> defaultPortOf(std::string_view scheme) {
  if (scheme == "http" || scheme == "ws") return 80;
  if (scheme == "https" || scheme == "wss") return 443;
  if (scheme == "ftp") return 21;
  return std::nullopt;
}

}  // namespace lockvale::url
