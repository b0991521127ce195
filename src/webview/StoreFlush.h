#pragma once
// Getting what pages wrote to their web storage onto disk before the process
// ends right after a write.

#include <webkit2/webkit2.h>

#include <vector>

#include "base/GObjectRef.h"

namespace lockvale::webview {

// Main thread only; spins the default main context while it waits, never
// longer than a few seconds even when a page does not answer.
void flushWebStores(const std::vector<GObjectRef<WebKitWebView>>& views);

}  // namespace lockvale::webview
