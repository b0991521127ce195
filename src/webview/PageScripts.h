#pragma once
// The page scripts every document of a view runs at document start, in the
// order they must be injected.

#include <string>
#include <vector>

namespace lockvale::webview {

// Injected into the top frame only, at document start.
struct PageScript {
  std::string source;
  // URL patterns of the documents the engine injects it into (empty: all)
  // and of those it keeps it out of.
  std::vector<std::string> allowList = {};
  std::vector<std::string> blockList = {};
  // The script world it runs in; empty: the page's own.
  std::string world = {};
};

// The program's own page scripts run inside a function scope each, so that
// their top-level names do not leak into the page's global scope or clash
// with another's.
std::string wrapInOwnScope(const std::string& source);

// Bridge scripts first, as they are; then the other page scripts, wrapped.
std::vector<PageScript> orderedPageScripts(const std::vector<PageScript>& bridgeScripts,
                                           const std::vector<PageScript>& pageScripts);

}  // namespace lockvale::webview
