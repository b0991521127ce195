#pragma once
// The program's own URL schemes, registered once per engine context and
// treated as secure so that a secure vault page may reach them.

#include "webview/WebContextRegistry.h"

namespace lockvale::shell {
class CommandBridge;
}

namespace lockvale::webview {

// With a bridge, the command scheme answers its requests and admits pages
// of other origins (cross-origin requests); without, it answers nothing.
void registerCustomSchemes(WebContextEntry& entry, shell::CommandBridge* bridge);

}  // namespace lockvale::webview
