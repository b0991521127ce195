/*
 * Shows a native save chooser and turns its single response into an optional SaveChoice for a
 * callback. A heap-held OpenDialog keeps the chooser and the callback together from askWhereToSave
 * until the response; it is freed on the next idle pass after that response.
 */
#include "downloads/SaveDialog.h"

#include <utility>

#include "base/GObjectRef.h"

namespace lockvale::downloads {
namespace {

struct OpenDialog {
  GObjectRef<GtkFileChooserNative> dialog;
  std::function<void(std::optional<SaveChoice>)> chosen;
};

std::optional<SaveChoice> choiceOf(GtkFileChooser* chooser, gint response) {
  // Any response other than accept, a closed dialog included, gives none.
  if (response != GTK_RESPONSE_ACCEPT) return std::nullopt;
  g_autofree char* path = gtk_file_chooser_get_filename(chooser);
  if (!path) return std::nullopt;
  // The dialog asked before it accepted a name that exists.
  return SaveChoice{path, g_file_test(path, G_FILE_TEST_EXISTS) != FALSE};
}

void onResponse(GtkNativeDialog* dialog, gint response, gpointer data) {
  auto* open = static_cast<OpenDialog*>(data);
  std::optional<SaveChoice> choice = choiceOf(GTK_FILE_CHOOSER(dialog), response);
  // Moved out before the free is scheduled, so the callback outlives the OpenDialog it was kept
  // in.
  auto chosen = std::move(open->chosen);
  // The dialog is still emitting this signal: it is dropped once that is over.
  g_idle_add_once([](gpointer open) { delete static_cast<OpenDialog*>(open); }, open);
  chosen(std::move(choice));
}

}  // namespace

void askWhereToSave(GtkWindow* parent, const std::string& folder, const std::string& name,
                    std::function<void(std::optional<SaveChoice>)> chosen) {
  auto* open = new OpenDialog{GObjectRef<GtkFileChooserNative>::adopt(gtk_file_chooser_native_new(
                                  "Save File", parent, GTK_FILE_CHOOSER_ACTION_SAVE, "_Save", "_Cancel")),
                              std::move(chosen)};
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(open->dialog.get());
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(open->dialog.get()), TRUE);
  // Restricted to local files, so that the choice has a local path for
  // gtk_file_chooser_get_filename to return.
  gtk_file_chooser_set_local_only(chooser, TRUE);
  gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
  gtk_file_chooser_set_current_folder(chooser, folder.c_str());
  gtk_file_chooser_set_current_name(chooser, name.c_str());
  g_signal_connect(open->dialog.get(), "response", G_CALLBACK(onResponse), open);
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(open->dialog.get()));
}

}  // namespace lockvale::downloads
