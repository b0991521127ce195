/*
 * Builds the open command's default regular expression from kHandedOffSchemes, with one group per
 * scheme and a secure variant folded into the group of the plain scheme just before it.
 */
#include "opener/HandedOffSchemes.h"

#include <vector>

namespace lockvale::opener {

std::string defaultOpenPattern() {
  std::vector<std::string> groups;
  std::string_view plain;  // the scheme of the last group
  for (const HandedOffScheme& handedOff : kHandedOffSchemes) {
    if (!plain.empty() && handedOff.scheme == std::string(plain) + "s") {
      groups.back().insert(1 + plain.size(), "s?");  // after "(" and the plain scheme
      continue;
    }
    groups.push_back("(" + std::string(handedOff.prefix) + "\\w+)");
    plain = handedOff.scheme;
  }
  std::string pattern = "^(";
  for (std::size_t i = 0; i < groups.size(); ++i) pattern += (i ? "|" : "") + groups[i];
  return pattern + ").+";
}

}  // namespace lockvale::opener
