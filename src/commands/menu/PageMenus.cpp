/*
 * Draws GTK menus, menu bars and their submenus from the MenuNode model, and keeps each widget
 * drawn for a node in one of two multimaps: shells_ for the menus that hold items, items_ for the
 * item widgets. drawMenu and drawMenuBar fill a shell through fillShell, which calls drawItem for
 * every child, and remember removes each widget from its table when GTK destroys it. refreshItem
 * updates every drawing of one item in place, while refreshItems empties and refills every drawing
 * of a menu after its children change. Activation goes from onActivate to activated, which syncs
 * check state and then posts the predefined action and the id report to the shell's loop.
 */
#include "commands/menu/PageMenus.h"

#include "base/MainThread.h"
#include "base/MainWindowLabel.h"
#include "commands/image/ImageResource.h"
#include "commands/menu/AboutDialog.h"
#include "shell/Shell.h"

namespace lockvale::commands {
namespace {

// Every icon is scaled to this square, whatever its size or aspect: a 32x16 picture is squashed to
// 16x16.
constexpr int kMenuIconSize = 16;
// The label and image widgets are stored on the item under these keys, so refreshes reach them
// without walking the item's children.
constexpr const char* kLabelKey = "lockvale-menu-label";
constexpr const char* kImageKey = "lockvale-menu-image";
constexpr const char* kAccelKey = "lockvale-menu-accel";  // the accelerator text added to a group

// Held by an item's activate handler; both pointers are weak, so a widget that outlives its
// PageMenus or its node does nothing when activated and keeps neither alive.
struct Watch {
  std::weak_ptr<PageMenus> menus;
  std::weak_ptr<MenuNode> node;
};

// Destroy-notify of the activate connection: frees the Watch when the handler goes away with its
// widget.
void freeWatch(gpointer data, GClosure*) { delete static_cast<Watch*>(data); }

GtkAccelLabel* labelOf(GtkWidget* item) { return GTK_ACCEL_LABEL(g_object_get_data(G_OBJECT(item), kLabelKey)); }

// key stays 0 when the node has no accelerator. With a group (a menu bar) the key is bound to the
// item; without one (pop-ups) it is only shown in the label.
void showAccelerator(GtkWidget* item, const MenuNode& node, GtkAccelGroup* group) {
  guint key = 0;
  GdkModifierType modifiers = GdkModifierType(0);
  if (node.accelerator) gtk_accelerator_parse(node.accelerator->c_str(), &key, &modifiers);
  if (group) {
    // A window menu's accelerator works while the window has the focus.
    auto* previous = static_cast<const char*>(g_object_get_data(G_OBJECT(item), kAccelKey));
    // The old binding is removed by the text stored last time, since node.accelerator may already
    // hold a new value when refreshItem calls this.
    if (previous) {
      guint oldKey = 0;
      GdkModifierType oldModifiers = GdkModifierType(0);
      gtk_accelerator_parse(previous, &oldKey, &oldModifiers);
      gtk_widget_remove_accelerator(item, group, oldKey, oldModifiers);
    }
    if (key != 0) gtk_widget_add_accelerator(item, "activate", group, key, modifiers, GTK_ACCEL_VISIBLE);
    // Null is stored when nothing was bound, so the next call has nothing to remove.
    g_object_set_data_full(G_OBJECT(item), kAccelKey, key != 0 ? g_strdup(node.accelerator->c_str()) : nullptr, g_free);
  }
  // With a group the label shows the bound accelerator through its accel widget, so it is set by
  // hand only without one.
  if (GtkAccelLabel* label = labelOf(item); label && !group) gtk_accel_label_set_accel(label, key, modifiers);
}

// Only icon items carry an image, so other kinds return at once.
void showIcon(GtkWidget* item, const MenuNode& node) {
  auto* image = GTK_IMAGE(g_object_get_data(G_OBJECT(item), kImageKey));
  if (!image) return;
  if (!node.icon) {
    // An icon removed from the node clears the picture rather than leaving the old one.
    gtk_image_clear(image);
    return;
  }
  shell::RgbaImage pixels{node.icon->rgba, node.icon->width, node.icon->height};
  GObjectRef<GdkPixbuf> full = pixbufOf(pixels);
  auto scaled = GObjectRef<GdkPixbuf>::adopt(
      gdk_pixbuf_scale_simple(full.get(), kMenuIconSize, kMenuIconSize, GDK_INTERP_BILINEAR));
  gtk_image_set_from_pixbuf(image, scaled.get());
}

// An item with a box of [picture] text [accelerator], so every kind of item
// keeps its label where refreshItem finds it.
GtkWidget* newLabelledItem(const MenuNode& node) {
  // Check items use GTK's check widget, which toggles itself on activation before activated reads
  // its state.
  GtkWidget* item = node.kind == MenuKind::Check ? gtk_check_menu_item_new() : gtk_menu_item_new();
  GtkWidget* label = gtk_accel_label_new(node.text.c_str());
  gtk_label_set_xalign(GTK_LABEL(label), 0.0f);
  // Lets the label display accelerators bound on the item itself.
  gtk_accel_label_set_accel_widget(GTK_ACCEL_LABEL(label), item);
  if (node.kind == MenuKind::Icon) {
    GtkWidget* box = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 6);
    GtkWidget* image = gtk_image_new();
    gtk_box_pack_start(GTK_BOX(box), image, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(box), label, TRUE, TRUE, 0);
    gtk_container_add(GTK_CONTAINER(item), box);
    g_object_set_data(G_OBJECT(item), kImageKey, image);
  } else {
    gtk_container_add(GTK_CONTAINER(item), label);
  }
  g_object_set_data(G_OBJECT(item), kLabelKey, label);
  return item;
}

// Both kinds draw as a bare separator widget: no label, no handler and no entry in items_.
bool isSeparator(const MenuNode& node) {
  return node.kind == MenuKind::Separator ||
         (node.kind == MenuKind::Predefined && node.predefined == PredefinedAction::Separator);
}

// The window predefined items act on: the focused one, else the main window.
shell::WindowHandle actingWindow(shell::Shell& shell) {
  // The first active window among the labels wins; with none active the main window is used, which
  // may be absent.
  for (const std::string& label : shell.windowLabels()) {
    shell::WindowHandle window = shell.window(label);
    if (window && gtk_window_is_active(window->gtkWindow())) return window;
  }
  return shell.window(kMainWindowLabel);
}

}  // namespace

// No accelerator group: a pop-up only shows accelerators in its labels.
GtkWidget* PageMenus::drawMenu(const MenuNodePtr& node) {
  requireMainThread();
  GtkWidget* menu = gtk_menu_new();
  fillShell(menu, *node, nullptr);
  remember(shells_, node.get(), Drawn{menu, nullptr});
  return menu;
}

GtkWidget* PageMenus::drawMenuBar(const MenuNodePtr& node, GtkAccelGroup* accelerators) {
  requireMainThread();
  GtkWidget* bar = gtk_menu_bar_new();
  fillShell(bar, *node, accelerators);
  remember(shells_, node.get(), Drawn{bar, accelerators});
  return bar;
}

// Submenus are filled from a list of shells still to fill, not by recursion:
// how deep a page nests its menus costs heap, never the call stack.
void PageMenus::fillShell(GtkWidget* shell, const MenuNode& node, GtkAccelGroup* accelerators) {
  struct Unfilled {
    GtkWidget* shell;
    const MenuNode* node;
  };
  // Popped last-in first-out; the order is harmless because each submenu is attached to its item
  // before it is filled. A submenu held in two places gets two GTK menus, both recorded in
  // shells_.
  std::vector<Unfilled> unfilled{{shell, &node}};
  while (!unfilled.empty()) {
    const Unfilled next = unfilled.back();
    unfilled.pop_back();
    for (const MenuNodePtr& child : next.node->children) {
      GtkWidget* item = drawItem(child, accelerators);
      gtk_menu_shell_append(GTK_MENU_SHELL(next.shell), item);
      // Only Submenu children get a GTK menu of their own.
      if (child->kind != MenuKind::Submenu) continue;
      GtkWidget* submenu = gtk_menu_new();
      remember(shells_, child.get(), Drawn{submenu, accelerators});
      gtk_menu_item_set_submenu(GTK_MENU_ITEM(item), submenu);
      unfilled.push_back({submenu, child.get()});
    }
    // Shows the shell and every item just appended; submenus are shown when their own turn comes.
    gtk_widget_show_all(next.shell);
  }
}

GtkWidget* PageMenus::drawItem(const MenuNodePtr& node, GtkAccelGroup* accelerators) {
  // Separators are never remembered, so refreshItem never reaches them.
  if (isSeparator(*node)) return gtk_separator_menu_item_new();
  GtkWidget* item = newLabelledItem(*node);
  gtk_widget_set_sensitive(item, node->enabled);
  if (node->kind == MenuKind::Check) gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(item), node->checked);
  showIcon(item, *node);
  showAccelerator(item, *node, accelerators);
  // A submenu's own items are drawn by fillShell.
  if (node->kind != MenuKind::Submenu) {
    g_signal_connect_data(item, "activate", G_CALLBACK(onActivate), new Watch{weak_from_this(), node}, freeWatch,
                          GConnectFlags{});
  }
  remember(items_, node.get(), Drawn{item, accelerators});
  return item;
}

// A node can have many widgets, one for each place in each drawing; the destroy handler erases
// only the entry for the widget being destroyed.
void PageMenus::remember(std::multimap<const MenuNode*, Drawn>& table, const MenuNode* node, Drawn drawn) {
  table.emplace(node, drawn);
  struct Forget {
    std::weak_ptr<PageMenus> menus;
    std::multimap<const MenuNode*, Drawn>* table;
    const MenuNode* node;
  };
  auto onDestroy = +[](GtkWidget* widget, gpointer data) {
    auto* forget = static_cast<Forget*>(data);
    // The table lives inside PageMenus, so nothing is erased once PageMenus is gone.
    if (!forget->menus.lock()) return;
    auto [first, last] = forget->table->equal_range(forget->node);
    for (auto it = first; it != last; ++it) {
      if (it->second.widget == widget) {
        forget->table->erase(it);
        break;
      }
    }
  };
  g_signal_connect_data(
      drawn.widget, "destroy", G_CALLBACK(onDestroy), new Forget{weak_from_this(), &table, node},
      [](gpointer data, GClosure*) { delete static_cast<Forget*>(data); }, GConnectFlags{});
}

// syncing_ is held during the updates so that any activate they raise, such as from set_active on
// a check item, is ignored by activated and not reported as a choice.
void PageMenus::refreshItem(const MenuNode& node) {
  requireMainThread();
  auto [first, last] = items_.equal_range(&node);
  syncing_ = true;
  for (auto it = first; it != last; ++it) {
    GtkWidget* item = it->second.widget;
    if (GtkAccelLabel* label = labelOf(item)) gtk_label_set_text(GTK_LABEL(label), node.text.c_str());
    gtk_widget_set_sensitive(item, node.enabled);
    if (GTK_IS_CHECK_MENU_ITEM(item)) gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(item), node.checked);
    showIcon(item, node);
    showAccelerator(item, node, it->second.accelerators);
  }
  syncing_ = false;
}

// Destroying the old item widgets lets their destroy handlers drop them, and any nested submenu
// shells, from items_ and shells_ before the shell is refilled.
void PageMenus::refreshItems(const MenuNode& node) {
  requireMainThread();
  // Collected first: destroying children changes the tables.
  std::vector<Drawn> shells;
  auto [first, last] = shells_.equal_range(&node);
  for (auto it = first; it != last; ++it) shells.push_back(it->second);
  for (const Drawn& shell : shells) {
    GList* children = gtk_container_get_children(GTK_CONTAINER(shell.widget));
    for (GList* child = children; child; child = child->next) gtk_widget_destroy(GTK_WIDGET(child->data));
    g_list_free(children);
    fillShell(shell.widget, node, shell.accelerators);
  }
}

// Reports nothing once either the PageMenus or the node is gone.
void PageMenus::onActivate(GtkMenuItem* item, gpointer data) {
  auto* watch = static_cast<Watch*>(data);
  std::shared_ptr<PageMenus> menus = watch->menus.lock();
  MenuNodePtr node = watch->node.lock();
  if (menus && node) menus->activated(GTK_WIDGET(item), node);
}

void PageMenus::activated(GtkWidget* widget, const MenuNodePtr& node) {
  if (syncing_) return;
  if (GTK_IS_CHECK_MENU_ITEM(widget)) {
    // GTK has toggled this widget; the model and the other drawings follow.
    node->checked = gtk_check_menu_item_get_active(GTK_CHECK_MENU_ITEM(widget));
    refreshItem(*node);
  }
  // Handled after the GTK handler has returned, like every menu activation.
  shell::Shell* shell = &shell_;
  // Copied by value: the posted task must not depend on the node still existing when it runs.
  const std::string id = node->id;
  const std::optional<PredefinedAction> predefined = node->predefined;
  std::weak_ptr<PageMenus> self = weak_from_this();
  shell->loop().post([shell, id, predefined, self] {
    // The predefined action needs PageMenus to still exist; the id is reported either way.
    if (auto menus = self.lock(); menus && predefined) menus->runPredefined(*predefined);
    // A hidden vault document learns of each of its items chosen meanwhile.
    shell->bridge().events().emit(kMenuActivatedEvent, nlohmann::json{{"id", id}}, std::nullopt,
                                  std::string(kMenuActivatedEvent) + ":" + id);
    shell->deliverMenuActivation(id);
  });
}

void PageMenus::runPredefined(PredefinedAction action) {
  // Quit acts on the whole shell and needs no window.
  if (action == PredefinedAction::Quit) {
    shell_.requestExit();
    return;
  }
  shell::WindowHandle window = actingWindow(shell_);
  // With no focused window and no main window, every window action is skipped.
  if (!window) return;
  GtkWindow* gtkWindow = window->gtkWindow();
  WebKitWebView* view = window->webView();
  auto edit = [view](const char* command) {
    // Editing commands go to the web view and are skipped when the window has none.
    if (view) webkit_web_view_execute_editing_command(view, command);
  };
  switch (action) {
    case PredefinedAction::Copy: edit(WEBKIT_EDITING_COMMAND_COPY); break;
    case PredefinedAction::Cut: edit(WEBKIT_EDITING_COMMAND_CUT); break;
    case PredefinedAction::Paste: edit(WEBKIT_EDITING_COMMAND_PASTE); break;
    case PredefinedAction::SelectAll: edit(WEBKIT_EDITING_COMMAND_SELECT_ALL); break;
    case PredefinedAction::Undo: edit(WEBKIT_EDITING_COMMAND_UNDO); break;
    case PredefinedAction::Redo: edit(WEBKIT_EDITING_COMMAND_REDO); break;
    case PredefinedAction::Minimize: gtk_window_iconify(gtkWindow); break;
    case PredefinedAction::Maximize:
      if (gtk_window_is_maximized(gtkWindow)) {
        gtk_window_unmaximize(gtkWindow);
      } else {
        gtk_window_maximize(gtkWindow);
      }
      break;
    case PredefinedAction::Fullscreen: {
      GdkWindow* gdkWindow = gtk_widget_get_window(GTK_WIDGET(gtkWindow));
      // A window not yet realized has no GdkWindow and counts as not fullscreen, so it is made
      // fullscreen.
      const bool full = gdkWindow && (gdk_window_get_state(gdkWindow) & GDK_WINDOW_STATE_FULLSCREEN);
      if (full) {
        gtk_window_unfullscreen(gtkWindow);
      } else {
        gtk_window_fullscreen(gtkWindow);
      }
      break;
    }
    case PredefinedAction::CloseWindow: gtk_window_close(gtkWindow); break;
    case PredefinedAction::About: {
      const shell::ShellConfiguration& configuration = shell_.configuration();
      // The icon pointer is null when the configuration has no default window icon.
      showAboutDialog(gtkWindow, configuration.package,
                      configuration.defaultWindowIcon ? &*configuration.defaultWindowIcon : nullptr);
      break;
    }
    // Besides separators, Quit reaches here only in name, since it returned above.
    default: break;  // separators: nothing to do
  }
}

}  // namespace lockvale::commands
