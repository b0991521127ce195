#include "shell/Menu.h"

#include "shell/Application.h"

namespace lockvale::shell {
namespace {

struct ActivationTarget {
  Application* application;
  std::string itemId;
};

void onItemActivated(GtkMenuItem*, gpointer data) {
  auto* target = static_cast<ActivationTarget*>(data);
  Application* application = target->application;
  std::string itemId = target->itemId;
  application->loop().post([application, itemId] { application->deliverMenuActivation(itemId); });
}

}  // namespace

Result<GObjectRef<GtkWidget>> createMenu(Application& application, const std::vector<MenuItem>& items) {
  // Sinking the floating reference makes it ours.
  auto held = GObjectRef<GtkWidget>::adopt(GTK_WIDGET(g_object_ref_sink(gtk_menu_new())));
  GtkWidget* menu = held.get();
  for (const MenuItem& item : items) {
    if (item.id.empty()) return Error{"a menu item needs an id"};
    GtkWidget* widget = gtk_menu_item_new_with_label(item.text.c_str());
    gtk_widget_set_sensitive(widget, item.enabled);
    g_signal_connect_data(widget, "activate", G_CALLBACK(onItemActivated),
                          new ActivationTarget{&application, item.id},
                          [](gpointer data, GClosure*) { delete static_cast<ActivationTarget*>(data); },
                          GConnectFlags{});
    gtk_menu_shell_append(GTK_MENU_SHELL(menu), widget);
  }
  return held;
}

}  // namespace lockvale::shell
