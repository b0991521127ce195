#pragma once
// The view's context menu, fitted to a window that shows only the vault:
// the items that open a new window go (this window never opens one), and
// the engine's own download items, which would fetch any address and save
// it unasked, are replaced by items that go through the save dialog, for
// addresses that may be saved (isSaveableAddress) only. Editing items,
// Copy Link, Copy Image, Back, Forward, Stop and Reload stay as they are.

#include <webkit2/webkit2.h>

#include <functional>
#include <string>
#include <string_view>

namespace lockvale::downloads {

// `save` is called with the address when the person picks a save item.
void fitContextMenu(WebKitContextMenu* menu, WebKitHitTestResult* hit, std::string_view vaultHost,
                    std::function<void(const std::string& address)> save);

}  // namespace lockvale::downloads
