#pragma once
// The save dialog: GtkFileChooserNative, so that a desktop portal serves it
// where there is one and GTK's own dialog does elsewhere. Modal to the
// window; an existing file is replaced only after the dialog's own
// confirmation.

#include <gtk/gtk.h>

#include <functional>
#include <optional>
#include <string>

namespace lockvale::downloads {

struct SaveChoice {
  std::string path;      // absolute path of the chosen file
  bool replace = false;  // a file of that name exists and the person confirmed replacing it
};

// Shows the dialog in `folder` with `name` proposed and returns at once;
// `chosen` is called once, on the main thread, with the person's choice or
// none for Cancel (or a closed dialog).
void askWhereToSave(GtkWindow* parent, const std::string& folder, const std::string& name,
                    std::function<void(std::optional<SaveChoice>)> chosen);

}  // namespace lockvale::downloads
