/*
 * Floats the bar, full width, at one edge of a new overlay in the container.
 */
#include "shell/OverlayBar.h"

namespace lockvale::shell {

GtkWidget* addOverlayBar(GtkContainer* container, GtkWidget* bar, GtkAlign edge) {
  GtkWidget* overlay = gtk_overlay_new();
  gtk_container_add(container, overlay);
  gtk_widget_set_valign(bar, edge);
  gtk_widget_set_halign(bar, GTK_ALIGN_FILL);
  // Children shown now appear with the bar later; no_show_all keeps the window's show_all off it.
  gtk_widget_show_all(bar);
  gtk_widget_set_no_show_all(bar, TRUE);
  gtk_widget_hide(bar);
  gtk_overlay_add_overlay(GTK_OVERLAY(overlay), bar);
  return overlay;
}

}  // namespace lockvale::shell
