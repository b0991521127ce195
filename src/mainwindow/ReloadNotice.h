#pragma once
// The in-window message shown when the vault page's process keeps dying and
// automatic reloads have stopped: one line of text and a Reload button, laid
// over the top of the view.

#include <gtk/gtk.h>

#include <functional>

namespace lockvale::mainwindow {

class ReloadNotice {
 public:
  // `reload` is called with the widget the notice lies over (the view).
  explicit ReloadNotice(std::function<void(GtkWidget* content)> reload);
  // The bar's signal handler holds this object's address.
  ReloadNotice(const ReloadNotice&) = delete;
  ReloadNotice& operator=(const ReloadNotice&) = delete;

  // Puts an overlay into `container` and returns it: the view goes into it
  // and fills it, the notice (hidden until show) lies over its top edge.
  GtkContainer* install(GtkContainer* container);

  void show();
  void hide();

 private:
  static void onResponse(GtkInfoBar* bar, gint response, gpointer self);

  std::function<void(GtkWidget*)> reload_;
  GtkWidget* overlay_ = nullptr;  // owned by the window
  GtkWidget* bar_ = nullptr;     // owned by the overlay, which lives as long as the window
  GtkWidget* button_ = nullptr;  // owned by the bar
};

}  // namespace lockvale::mainwindow
