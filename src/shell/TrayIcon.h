#pragma once
// Building a tray icon: the description, the conversion of the default
// window icon, and the registration of the icon and its menu handler with the
// shell.

#include <gtk/gtk.h>

#include <string>

#include "base/Result.h"
#include "shell/Shell.h"

namespace lockvale::shell {

struct TrayIconDescription {
  std::string identifier;  // taken from nextTrayIdentifier() when the description starts
  GtkWidget* menu = nullptr;
  std::string tooltip;  // kept with the icon; the Linux indicator shows none
  MenuHandler menuHandler;
};

// Starts a description; takes the next tray identifier.
TrayIconDescription startTrayIconDescription();

// Copies straight RGBA pixels into the native indicator's image; none when the
// byte count is not width x height x 4.
std::optional<RgbaImage> toTrayImage(const RgbaImageView& view);

// Builds the icon on the main thread with the shell's default window icon
// (fatal stop when there is none), then registers the menu handler and the
// icon with the shell.
Result<void> createTrayIcon(Shell& shell, TrayIconDescription description);

}  // namespace lockvale::shell
