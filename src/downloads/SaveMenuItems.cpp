/*
 * Rewrites a WebKit context menu in place before it is shown: each item is sorted by its stock
 * action into kept, removed, or replaced by a save item. A replacement exists only when the hit
 * test gives an address that isSaveableAddress accepts. It carries that address as the parameter
 * of a one-off GAction whose activation calls the caller's save function.
 */
#include "downloads/SaveMenuItems.h"

#include <optional>
#include <utility>
#include <vector>

#include "base/GObjectRef.h"
#include "downloads/SaveOrigin.h"

namespace lockvale::downloads {
namespace {

enum class ItemFate { Keep, Remove, SaveLink, SaveImage };

// Only stock actions are matched; an item with any other action, including one the application
// added, is kept.
ItemFate fateOf(WebKitContextMenuAction action) {
  switch (action) {
    case WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK_IN_NEW_WINDOW:
    case WEBKIT_CONTEXT_MENU_ACTION_OPEN_IMAGE_IN_NEW_WINDOW:
    case WEBKIT_CONTEXT_MENU_ACTION_OPEN_FRAME_IN_NEW_WINDOW:
    case WEBKIT_CONTEXT_MENU_ACTION_OPEN_VIDEO_IN_NEW_WINDOW:
    case WEBKIT_CONTEXT_MENU_ACTION_OPEN_AUDIO_IN_NEW_WINDOW:
    case WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_VIDEO_TO_DISK:
    case WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_AUDIO_TO_DISK:
    case WEBKIT_CONTEXT_MENU_ACTION_INSPECT_ELEMENT: return ItemFate::Remove;
    case WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_LINK_TO_DISK: return ItemFate::SaveLink;
    case WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_IMAGE_TO_DISK: return ItemFate::SaveImage;
    default: return ItemFate::Keep;
  }
}

// The address a save item would save, when it may be saved.
std::optional<std::string> saveableAddress(const char* uri, std::string_view vaultHost) {
  if (!uri) return std::nullopt;
  Result<url::Url> address = url::parse(uri);
  // An address that does not parse is treated like one that may not be saved. The value returned
  // is the parsed href, not the raw string.
  if (!address || !isSaveableAddress(*address, vaultHost)) return std::nullopt;
  return address->href();
}

// An item that calls `save` with `address`: a one-off action, which the
// item keeps alive for as long as the menu lives.
WebKitContextMenuItem* saveItem(const char* label, const std::string& address,
                                const std::function<void(const std::string&)>& save) {
  auto action = GObjectRef<GSimpleAction>::adopt(g_simple_action_new("lockvale-save", G_VARIANT_TYPE_STRING));
  // The copy lives on the heap for the signal handler and is deleted by the closure's destroy
  // notify when the connection goes away with the action.
  auto* kept = new std::function<void(const std::string&)>(save);
  g_signal_connect_data(
      action.get(), "activate", G_CALLBACK(+[](GSimpleAction*, GVariant* parameter, gpointer data) {
        (*static_cast<std::function<void(const std::string&)>*>(data))(g_variant_get_string(parameter, nullptr));
      }),
      kept, [](gpointer data, GClosure*) { delete static_cast<std::function<void(const std::string&)>*>(data); },
      GConnectFlags(0));
  return webkit_context_menu_item_new_from_gaction(G_ACTION(action.get()), label,
                                                   g_variant_new_string(address.c_str()));
}

}  // namespace

void fitContextMenu(WebKitContextMenu* menu, WebKitHitTestResult* hit, std::string_view vaultHost,
                    std::function<void(const std::string& address)> save) {
  // The item pointers are copied first because items are removed from and inserted into the menu
  // while they are walked.
  std::vector<WebKitContextMenuItem*> items;
  for (GList* item = webkit_context_menu_get_items(menu); item; item = item->next) {
    items.push_back(WEBKIT_CONTEXT_MENU_ITEM(item->data));
  }
  // position is the menu index of the next old item. It grows for each kept or inserted item and
  // not for a removed one, so a replacement lands where the removed item was. For the menu [Back,
  // Download Link, Open Link in New Window, Reload] with a saveable link, the save item goes in at
  // 1 and Reload ends at index 2.
  guint position = 0;
  for (WebKitContextMenuItem* item : items) {
    const ItemFate fate = fateOf(webkit_context_menu_item_get_stock_action(item));
    if (fate == ItemFate::Keep) {
      ++position;
      continue;
    }
    const bool link = fate == ItemFate::SaveLink;
    std::optional<std::string> address;
    // Removed items skip the hit test; a save item with no saveable address is removed without a
    // replacement.
    if (fate != ItemFate::Remove) {
      address = saveableAddress(
          link ? webkit_hit_test_result_get_link_uri(hit) : webkit_hit_test_result_get_image_uri(hit), vaultHost);
    }
    webkit_context_menu_remove(menu, item);
    if (address) {
      webkit_context_menu_insert(menu, saveItem(link ? "Download Linked File" : "Save Image As", *address, save),
                                 gint(position));
      ++position;
    }
  }
}

}  // namespace lockvale::downloads
