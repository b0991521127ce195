#pragma once
// GTK menus drawn from page-built menu models. Every drawn widget is
// remembered with its model node, so a change a page makes to an item
// reaches each place the item is shown; a drawn widget is forgotten when GTK
// destroys it. Activations go to listening pages as "menu:activated" {id} and
// then to the application-wide menu handlers. Main thread only.

#include <gtk/gtk.h>

#include <map>
#include <memory>

#include "bridge/ResourceTable.h"
#include "commands/menu/MenuModel.h"

namespace lockvale::shell {
class Shell;
}  // namespace lockvale::shell

namespace lockvale::commands {

inline constexpr const char* kMenuActivatedEvent = "menu:activated";

// A page's handle on a menu or item.
struct MenuResource : bridge::Resource {
  explicit MenuResource(MenuNodePtr menuNode) : node(std::move(menuNode)) {}
  MenuNodePtr node;
};

class PageMenus : public std::enable_shared_from_this<PageMenus> {
 public:
  explicit PageMenus(shell::Shell& shell) : shell_(shell) {}

  // New floating widgets for a Menu or Submenu node. A bar's items may carry
  // accelerators into `accelerators` (the window's group); may be null.
  GtkWidget* drawMenu(const MenuNodePtr& node);
  GtkWidget* drawMenuBar(const MenuNodePtr& node, GtkAccelGroup* accelerators);

  // The node's own fields changed: text, enabled, checked, accelerator, icon.
  void refreshItem(const MenuNode& node);
  // The node's items changed: every shell drawn for it is drawn anew.
  void refreshItems(const MenuNode& node);

 private:
  struct Drawn {
    GtkWidget* widget;
    GtkAccelGroup* accelerators;  // owned by the window; may be null
  };

  GtkWidget* drawItem(const MenuNodePtr& node, GtkAccelGroup* accelerators);
  void fillShell(GtkWidget* shell, const MenuNode& node, GtkAccelGroup* accelerators);
  void remember(std::multimap<const MenuNode*, Drawn>& table, const MenuNode* node, Drawn drawn);
  void activated(GtkWidget* widget, const MenuNodePtr& node);
  void runPredefined(PredefinedAction action);

  static void onActivate(GtkMenuItem* item, gpointer data);

  shell::Shell& shell_;
  std::multimap<const MenuNode*, Drawn> items_;   // GtkMenuItem per node
  std::multimap<const MenuNode*, Drawn> shells_;  // GtkMenu / GtkMenuBar per node
  bool syncing_ = false;                          // set while check states are copied between drawn items
};

}  // namespace lockvale::commands
