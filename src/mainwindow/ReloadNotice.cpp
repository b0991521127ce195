#include "mainwindow/ReloadNotice.h"

#include <utility>

namespace lockvale::mainwindow {
namespace {

constexpr gint kReloadResponse = 1;
constexpr const char* kMessage = "The vault page stopped working several times in a row.";

}  // namespace

ReloadNotice::ReloadNotice(std::function<void(GtkWidget*)> reload) : reload_(std::move(reload)) {}

GtkContainer* ReloadNotice::install(GtkContainer* container) {
  overlay_ = gtk_overlay_new();
  gtk_container_add(container, overlay_);

  bar_ = gtk_info_bar_new();
  gtk_info_bar_set_message_type(GTK_INFO_BAR(bar_), GTK_MESSAGE_WARNING);
  gtk_container_add(GTK_CONTAINER(gtk_info_bar_get_content_area(GTK_INFO_BAR(bar_))), gtk_label_new(kMessage));
  button_ = gtk_info_bar_add_button(GTK_INFO_BAR(bar_), "_Reload", kReloadResponse);
  gtk_info_bar_set_default_response(GTK_INFO_BAR(bar_), kReloadResponse);
  gtk_widget_set_valign(bar_, GTK_ALIGN_START);
  gtk_widget_set_halign(bar_, GTK_ALIGN_FILL);
  g_signal_connect(bar_, "response", G_CALLBACK(onResponse), this);
  // The window's show_all must not reveal it.
  gtk_widget_show_all(bar_);
  gtk_widget_set_no_show_all(bar_, TRUE);
  gtk_widget_hide(bar_);
  gtk_overlay_add_overlay(GTK_OVERLAY(overlay_), bar_);
  return GTK_CONTAINER(overlay_);
}

void ReloadNotice::show() {
  // The view may lose its process before it is placed in the window.
  if (!bar_) return;
  gtk_widget_show(bar_);
  // Focused, so that the keyboard's Enter reloads at once.
  gtk_widget_grab_focus(button_);
}

void ReloadNotice::hide() { gtk_widget_hide(bar_); }

void ReloadNotice::onResponse(GtkInfoBar*, gint response, gpointer self) {
  auto* notice = static_cast<ReloadNotice*>(self);
  if (response != kReloadResponse) return;
  notice->hide();
  GtkWidget* content = gtk_bin_get_child(GTK_BIN(notice->overlay_));
  if (content && notice->reload_) notice->reload_(content);
}

}  // namespace lockvale::mainwindow
