#pragma once
// Native menus. Activations are posted to the event loop and handed to the
// application-wide menu handlers on the main thread, after the emitting GTK
// handler has returned.

#include <gtk/gtk.h>

#include <string>
#include <vector>

#include "base/GObjectRef.h"
#include "base/Result.h"

namespace lockvale::shell {

class Shell;

struct MenuItem {
  std::string id;
  std::string text;
  bool enabled = true;
};

// Builds a GtkMenu with the items in order. Main thread only.
Result<GObjectRef<GtkWidget>> createMenu(Shell& shell, const std::vector<MenuItem>& items);

}  // namespace lockvale::shell
