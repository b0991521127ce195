/*
 * Reports the end of a save in a GTK info bar laid over the bottom of a view. install() builds the
 * bar, a wrapping label and an Open Folder button inside an overlay, and showSaved() and
 * showFailed() rewrite that one bar's type, text and button. onResponse() hides it and, for the
 * button, passes the folder remembered by the last showSaved() to the callback; shows before
 * install() are dropped.
 */
#include "downloads/SaveOutcomeBar.h"

#include <utility>

#include "shell/OverlayBar.h"

namespace lockvale::downloads {
namespace {

// Positive, so it cannot clash with GTK's predefined response ids, which are negative; the close
// button sends GTK_RESPONSE_CLOSE and so only hides the bar.
constexpr gint kOpenFolderResponse = 1;

std::string displayName(const std::string& path) {
  g_autofree char* name = g_filename_display_basename(path.c_str());
  return name;
}

std::string displayFolder(const std::string& path) {
  g_autofree char* folder = g_path_get_dirname(path.c_str());
  g_autofree char* shown = g_filename_display_name(folder);
  return shown;
}

}  // namespace

SaveOutcomeBar::SaveOutcomeBar(std::function<void(const std::string&)> openFolder)
    : openFolder_(std::move(openFolder)) {}

GtkContainer* SaveOutcomeBar::install(GtkContainer* container) {
  bar_ = gtk_info_bar_new();
  label_ = gtk_label_new("");
  gtk_label_set_line_wrap(GTK_LABEL(label_), TRUE);
  gtk_label_set_xalign(GTK_LABEL(label_), 0);
  gtk_container_add(GTK_CONTAINER(gtk_info_bar_get_content_area(GTK_INFO_BAR(bar_))), label_);
  folderButton_ = gtk_info_bar_add_button(GTK_INFO_BAR(bar_), "_Open Folder", kOpenFolderResponse);
  gtk_info_bar_set_show_close_button(GTK_INFO_BAR(bar_), TRUE);
  g_signal_connect(bar_, "response", G_CALLBACK(onResponse), this);
  return GTK_CONTAINER(shell::addOverlayBar(container, bar_, GTK_ALIGN_END));
}

void SaveOutcomeBar::showSaved(const std::string& path) {
  // The raw directory is kept for the callback while the label gets the UTF-8 display form from
  // displayFolder(); for /home/u/a.json, folder_ becomes /home/u.
  g_autofree char* folder = g_path_get_dirname(path.c_str());
  folder_ = folder;
  show(GTK_MESSAGE_INFO, "Saved \u201c" + displayName(path) + "\u201d in " + displayFolder(path), true);
}

void SaveOutcomeBar::showFailed(const std::string& name, const std::string& reason) {
  show(GTK_MESSAGE_ERROR, "\u201c" + name + "\u201d was not saved: " + reason, false);
}

void SaveOutcomeBar::show(GtkMessageType type, const std::string& text, bool withFolder) {
  // A save can end before the view is placed in the window.
  if (!bar_) return;
  gtk_info_bar_set_message_type(GTK_INFO_BAR(bar_), type);
  gtk_label_set_text(GTK_LABEL(label_), text.c_str());
  gtk_widget_set_visible(folderButton_, withFolder);
  gtk_widget_show(bar_);
}

void SaveOutcomeBar::onResponse(GtkInfoBar*, gint response, gpointer self) {
  auto* bar = static_cast<SaveOutcomeBar*>(self);
  gtk_widget_hide(bar->bar_);
  if (response == kOpenFolderResponse && bar->openFolder_) bar->openFolder_(bar->folder_);
}

}  // namespace lockvale::downloads
