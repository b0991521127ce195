#pragma once
// Where the web engine keeps the pages' cookies, storage and caches: the XDG
// data home joined with the application identifier. Pure path logic.

#include <optional>
#include <string>
#include <string_view>

#include "base/Environment.h"

namespace lockvale::webview {

// XDG_DATA_HOME when it is set and absolute, else the home directory (HOME
// when set and not empty, else the user database's entry) + ".local/share";
// joined with `applicationIdentifier`. None when no base can be found.
std::optional<std::string> resolveWebDataDirectory(const Environment& environment,
                                                   std::string_view applicationIdentifier);

}  // namespace lockvale::webview
