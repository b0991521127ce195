#pragma once
// Decides whether a request's address counts as the program's own page.

#include <string>
#include <vector>

#include "permissions/RequestOrigin.h"
#include "url/Url.h"

namespace lockvale::permissions {

struct OriginRule {
  // The vault origin: same scheme, host and port as this is local.
  url::Url frontendLocation;
  // The shell's internal asset scheme; its "localhost" address is local.
  std::string assetScheme;
  // Every URI scheme registered with the web view.
  std::vector<std::string> customSchemes;
};

// The frontend location could name the address by a relative reference:
// same scheme, host and port (the parser drops a default port).
bool isOnFrontendOrigin(const url::Url& address, const OriginRule& rule);

// Local when, tested in this order:
//  a. the scheme is the asset scheme and the host is "localhost";
//  b. scheme, host and port equal those of the frontend location (the
//     parser drops a default port, so an explicit default port equals none);
//     path, query, fragment and user info play no part;
//  c. the scheme is one of the custom schemes.
// Otherwise remote, carrying the address's serialisation.
RequestOrigin classifyOrigin(const url::Url& address, const OriginRule& rule);

}  // namespace lockvale::permissions
