/*
 * Shows GTK's About dialog for a window, filled from the package information and an optional RGBA
 * icon, with at most one dialog per parent. The open dialog is stored as object data on the parent
 * under kOpenDialogKey; showAboutDialog presents that one instead of building another. The
 * dialog's destroy handler clears the key so the next call builds a fresh dialog, and any response
 * destroys it.
 */
#include "commands/menu/AboutDialog.h"

#include "base/GObjectRef.h"
#include "base/MainThread.h"
#include "shell/Shell.h"
#include "shell/Window.h"

namespace lockvale::commands {
namespace {

constexpr const char* kOpenDialogKey = "lockvale-about-dialog";

void fill(GtkAboutDialog* about, const shell::PackageInfo& package, const shell::RgbaImageView* icon) {
  gtk_about_dialog_set_program_name(about, package.name.c_str());
  gtk_about_dialog_set_version(about, package.version.c_str());
  gtk_about_dialog_set_comments(about, package.description.c_str());
  gtk_about_dialog_set_copyright(about, ("\u00a9 " + package.authors).c_str());
  gtk_about_dialog_set_license_type(about, GTK_LICENSE_CUSTOM);
  gtk_about_dialog_set_license(about, aboutLicenceText(package.authors).c_str());
  gtk_about_dialog_set_wrap_license(about, TRUE);
  // The icon is used only when its buffer exists and holds exactly width × height × 4 bytes; e.g.
  // 16×16 needs 1024 bytes, and any other size leaves the dialog without a logo.
  if (icon && icon->pixels && icon->size == std::size_t(icon->width) * std::size_t(icon->height) * 4) {
    GObjectRef<GdkPixbuf> pixbuf = shell::pixbufFromImage(*icon);
    gtk_about_dialog_set_logo(about, pixbuf.get());
    gtk_window_set_icon(GTK_WINDOW(about), pixbuf.get());
  }
}

void onResponse(GtkDialog* dialog, gint, gpointer) { gtk_widget_destroy(GTK_WIDGET(dialog)); }

void onDialogDestroyed(GtkWidget* dialog, gpointer parent) {
  // Cleared only while the key still names this dialog, so a destroy never wipes an entry that
  // points elsewhere.
  if (g_object_get_data(G_OBJECT(parent), kOpenDialogKey) == dialog) {
    g_object_set_data(G_OBJECT(parent), kOpenDialogKey, nullptr);
  }
}

}  // namespace

std::string aboutLicenceText(const std::string& authors) {
  return "Licence terms for this program are not published with this package. No right to copy, modify or "
         "redistribute it is granted here beyond what " +
         authors + " grants separately.";
}

void showAboutDialog(GtkWindow* parent, const shell::PackageInfo& package, const shell::RgbaImageView* icon) {
  requireMainThread();
  if (auto* open = static_cast<GtkWindow*>(g_object_get_data(G_OBJECT(parent), kOpenDialogKey))) {
    gtk_window_present(open);
    return;
  }
  GtkWidget* dialog = gtk_about_dialog_new();
  fill(GTK_ABOUT_DIALOG(dialog), package, icon);
  gtk_window_set_transient_for(GTK_WINDOW(dialog), parent);
  gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
  gtk_window_set_destroy_with_parent(GTK_WINDOW(dialog), TRUE);
  g_signal_connect(dialog, "response", G_CALLBACK(onResponse), nullptr);
  // Connected for the parent's life only, so a parent that goes first is
  // never written to.
  g_signal_connect_object(dialog, "destroy", G_CALLBACK(onDialogDestroyed), parent, G_CONNECT_DEFAULT);
  // Set before showing, so a second call made while the dialog is up finds it and presents it.
  g_object_set_data(G_OBJECT(parent), kOpenDialogKey, dialog);
  gtk_widget_show_all(dialog);
}

}  // namespace lockvale::commands
