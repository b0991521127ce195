#include "shell/ApplicationName.h"

#include <gtk/gtk.h>

namespace lockvale::shell {
namespace {

const gchar* applicationName(AtkObject*) { return g_get_application_name(); }

}  // namespace

void nameApplication(const std::string& name) { g_set_application_name(name.c_str()); }

void nameAccessibleApplication() {
  // The root's name comes from its class, which GTK fixes to the file name
  // (the program name that WM_CLASS and the Wayland app id are made of, and
  // that must stay so). The root is the one object of that class.
  AtkObject* root = atk_get_root();
  if (root) ATK_OBJECT_GET_CLASS(root)->get_name = applicationName;
}

}  // namespace lockvale::shell
