#pragma once
// Native menus. Activations are posted to the event loop and handed to the
// application-wide menu handlers on the main thread, after the emitting GTK
// handler has returned.

#include <gtk/gtk.h>

#include <string>
#include <vector>

#include "base/Result.h"
#include "shell/GObjectRef.h"

namespace lockvale::shell {

class Application;

struct MenuItem {
  std::string id;
  std::string text;
  bool enabled = true;
};

// Builds a GtkMenu with the items in order. Main thread only.
Result<GObjectRef<GtkWidget>> createMenu(Application& application, const std::vector<MenuItem>& items);

}  // namespace lockvale::shell
