#pragma once
// An info bar laid over the window's content rather than above it, so that
// showing it never moves or resizes the page.

#include <gtk/gtk.h>

namespace lockvale::shell {

// Adds an overlay to `container` with `bar` over it at `edge` (GTK_ALIGN_START
// for the top, GTK_ALIGN_END for the bottom), hidden until the caller shows it;
// the window's show_all does not reveal it. Returns the overlay, into which the
// content (the view, or the next overlay) goes.
GtkWidget* addOverlayBar(GtkContainer* container, GtkWidget* bar, GtkAlign edge);

}  // namespace lockvale::shell
