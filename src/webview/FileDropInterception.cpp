#include "webview/FileDropInterception.h"

#include <glib.h>

#include <string>
#include <utility>
#include <vector>

#include "webview/DroppedPaths.h"

namespace lockvale::webview {
namespace {

constexpr const char* kStateKey = "lockvale-file-drop";

// One drag at a time: entered from the arrival of a URI list that names files
// until its drop or its leaving.
struct FileDrag {
  DragDropReport report;
  GtkWidget* view = nullptr;
  bool entered = false;
  std::vector<std::string> paths;
  guint pendingLeave = 0;  // idle source that reports a leave not followed by a drop

  ~FileDrag() {
    if (pendingLeave) g_source_remove(pendingLeave);
  }

  void send(shell::DragDrop::Kind kind, int x, int y, std::vector<std::string> reportedPaths = {}) {
    const int scale = gtk_widget_get_scale_factor(view);
    report(shell::DragDrop{kind, std::move(reportedPaths), double(x) * scale, double(y) * scale});
  }

  void forget() {
    entered = false;
    paths.clear();
  }
};

FileDrag& dragOf(gpointer data) { return *static_cast<FileDrag*>(data); }

void onDataReceived(GtkWidget*, GdkDragContext*, gint x, gint y, GtkSelectionData* selection, guint, guint,
                    gpointer data) {
  g_auto(GStrv) uris = gtk_selection_data_get_uris(selection);
  if (!uris || !uris[0]) return;  // not a URI list: the engine's alone
  FileDrag& drag = dragOf(data);
  drag.paths = filePathsFromUris(std::vector<std::string>(uris, uris + g_strv_length(uris)));
  // A list of addresses only (a link or an image dragged within the page, an
  // address from a browser) is the engine's: it reaches a text field or the
  // page's own drop handlers as in a browser.
  if (drag.paths.empty()) {
    drag.forget();
    return;
  }
  drag.entered = true;
  drag.send(shell::DragDrop::Kind::Enter, x, y, drag.paths);
}

// The engine goes on with the motion, so the page sees its usual drag events.
gboolean onMotion(GtkWidget*, GdkDragContext*, gint x, gint y, guint, gpointer data) {
  FileDrag& drag = dragOf(data);
  if (drag.entered) drag.send(shell::DragDrop::Kind::Over, x, y);
  return FALSE;
}

gboolean reportLeave(gpointer data) {
  FileDrag& drag = dragOf(data);
  drag.pendingLeave = 0;
  if (drag.entered) drag.send(shell::DragDrop::Kind::Leave, 0, 0);
  drag.forget();
  return G_SOURCE_REMOVE;
}

// GTK also sends a leave just before every drop; only a leave that no drop
// follows in the same turn of the loop is the drag going away.
void onLeave(GtkWidget*, GdkDragContext*, guint, gpointer data) {
  FileDrag& drag = dragOf(data);
  if (drag.entered && !drag.pendingLeave) drag.pendingLeave = g_idle_add(reportLeave, data);
}

// A file drop ends here: the page never receives the files.
gboolean onDrop(GtkWidget*, GdkDragContext* context, gint x, gint y, guint time, gpointer data) {
  FileDrag& drag = dragOf(data);
  if (drag.pendingLeave) {
    g_source_remove(drag.pendingLeave);
    drag.pendingLeave = 0;
  }
  if (!drag.entered || drag.paths.empty()) {
    drag.forget();
    return FALSE;
  }
  gtk_drag_finish(context, TRUE, FALSE, time);
  std::vector<std::string> paths = std::move(drag.paths);
  drag.forget();
  drag.send(shell::DragDrop::Kind::Drop, x, y, std::move(paths));
  return TRUE;
}

}  // namespace

void installFileDropInterception(WebKitWebView* view, DragDropReport report) {
  if (!report) return;
  auto* drag = new FileDrag();
  drag->report = std::move(report);
  drag->view = GTK_WIDGET(view);
  g_object_set_data_full(G_OBJECT(view), kStateKey, drag, [](gpointer kept) { delete static_cast<FileDrag*>(kept); });
  g_signal_connect(view, "drag-data-received", G_CALLBACK(onDataReceived), drag);
  g_signal_connect(view, "drag-motion", G_CALLBACK(onMotion), drag);
  g_signal_connect(view, "drag-leave", G_CALLBACK(onLeave), drag);
  g_signal_connect(view, "drag-drop", G_CALLBACK(onDrop), drag);
}

}  // namespace lockvale::webview
