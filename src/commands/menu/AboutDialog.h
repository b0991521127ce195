#pragma once
// The About dialog of the predefined "about" menu item: GTK's own, with the
// program's name, version, icon, one-line description and licence, modal to
// the window it belongs to. Main thread only.

#include <gtk/gtk.h>

#include <string>

#include "shell/PackageInfo.h"

namespace lockvale::shell {
struct RgbaImageView;
}  // namespace lockvale::shell

namespace lockvale::commands {

// The licence as the packages state it: none is published.
std::string aboutLicenceText(const std::string& authors);

// Shows the dialog over `parent`, or brings forward the one already open
// there (`icon` may be null). It closes with its Close button, Escape or the window manager's
// close, and goes with its parent.
void showAboutDialog(GtkWindow* parent, const shell::PackageInfo& package, const shell::RgbaImageView* icon);

}  // namespace lockvale::commands
