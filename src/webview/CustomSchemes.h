#pragma once
// The program's own URL schemes, registered once per engine context and
// treated as secure so that a secure vault page may reach them.

#include "webview/WebContextRegistry.h"

namespace lockvale::webview {

void registerCustomSchemes(WebContextEntry& entry);

}  // namespace lockvale::webview
