/*
 * Builds native menus whose items report activations through the event loop: each item's activate
 * handler carries a heap ActivationTarget, deleted on disconnection, and posts the item id for
 * Shell's menu handlers.
 */
#include "shell/Menu.h"

#include "base/MainThread.h"
#include "shell/Shell.h"

namespace lockvale::shell {
namespace {

struct ActivationTarget {
  Shell* shell;
  std::string itemId;
};

void onItemActivated(GtkMenuItem*, gpointer data) {
  auto* target = static_cast<ActivationTarget*>(data);
  Shell* shell = target->shell;
  // Copied out: the target may be freed with its widget before the posted message runs.
  std::string itemId = target->itemId;
  shell->loop().post([shell, itemId] { shell->deliverMenuActivation(itemId); });
}

}  // namespace

Result<GObjectRef<GtkWidget>> createMenu(Shell& shell, const std::vector<MenuItem>& items) {
  requireMainThread();
  // Sinking the floating reference makes it ours.
  auto held = GObjectRef<GtkWidget>::adopt(GTK_WIDGET(g_object_ref_sink(gtk_menu_new())));
  GtkWidget* menu = held.get();
  for (const MenuItem& item : items) {
    // An empty id ends the build with an error; the held reference then releases the partial menu.
    if (item.id.empty()) return Error{"a menu item needs an id"};
    GtkWidget* widget = gtk_menu_item_new_with_label(item.text.c_str());
    gtk_widget_set_sensitive(widget, item.enabled);
    g_signal_connect_data(
        widget, "activate", G_CALLBACK(onItemActivated), new ActivationTarget{&shell, item.id},
        [](gpointer data, GClosure*) { delete static_cast<ActivationTarget*>(data); }, GConnectFlags{});
    gtk_menu_shell_append(GTK_MENU_SHELL(menu), widget);
  }
  return held;
}

}  // namespace lockvale::shell
