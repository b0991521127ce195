/*
 * Wraps the embedded drag-region script as a plugin whose setup does nothing and always succeeds.
 */
#include "webview/DragRegionScript.h"

namespace lockvale::webview {

shell::Plugin dragRegionPlugin() {
  return shell::Plugin{"drag-region", [](shell::Application&) { return success(); },
                       {std::string(dragRegionScript())}};
}

}  // namespace lockvale::webview
