#include "shell/FrameExtentsRequest.h"

#ifdef GDK_WINDOWING_X11
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <gdk/gdkx.h>
#endif

namespace lockvale::shell {

#ifdef GDK_WINDOWING_X11
namespace {

// A window manager answers at once; this only bounds the start's wait when
// one announces the request and then does not answer it.
constexpr gint64 kAnswerLimitUs = 200 * 1000;
constexpr gulong kPollIntervalUs = 2 * 1000;

std::optional<FrameExtents> readFrameExtents(Display* display, Window window, Atom property) {
  Atom type = None;
  int format = 0;
  unsigned long count = 0;
  unsigned long remaining = 0;
  unsigned char* data = nullptr;
  const int status = XGetWindowProperty(display, window, property, 0, 4, False, XA_CARDINAL, &type, &format, &count,
                                        &remaining, &data);
  std::optional<FrameExtents> extents;
  if (status == Success && type == XA_CARDINAL && format == 32 && count == 4 && data) {
    // Format-32 properties come back as longs.
    const auto* values = reinterpret_cast<const long*>(data);
    extents = FrameExtents{static_cast<int>(values[0]), static_cast<int>(values[1]), static_cast<int>(values[2]),
                           static_cast<int>(values[3])};
  }
  if (data) XFree(data);
  return extents;
}

}  // namespace

std::optional<FrameExtents> requestFrameExtents(GtkWindow* window) {
  GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window));
  if (!GDK_IS_X11_DISPLAY(display)) return std::nullopt;
  GdkScreen* screen = gtk_widget_get_screen(GTK_WIDGET(window));
  if (!gdk_x11_screen_supports_net_wm_hint(screen, gdk_atom_intern_static_string("_NET_REQUEST_FRAME_EXTENTS"))) {
    return std::nullopt;
  }
  gtk_widget_realize(GTK_WIDGET(window));
  GdkWindow* gdkWindow = gtk_widget_get_window(GTK_WIDGET(window));
  if (!gdkWindow) return std::nullopt;

  Display* xdisplay = GDK_DISPLAY_XDISPLAY(display);
  const Window xwindow = GDK_WINDOW_XID(gdkWindow);
  const Atom property = gdk_x11_get_xatom_by_name_for_display(display, "_NET_FRAME_EXTENTS");
  XEvent request{};
  request.xclient.type = ClientMessage;
  request.xclient.window = xwindow;
  request.xclient.message_type = gdk_x11_get_xatom_by_name_for_display(display, "_NET_REQUEST_FRAME_EXTENTS");
  request.xclient.format = 32;
  XSendEvent(xdisplay, GDK_WINDOW_XID(gdk_screen_get_root_window(screen)), False,
             SubstructureRedirectMask | SubstructureNotifyMask, &request);
  XFlush(xdisplay);

  // Each read is a round trip to the server, after which the answer, if the
  // window manager has sent it, is there.
  const gint64 deadline = g_get_monotonic_time() + kAnswerLimitUs;
  while (true) {
    if (std::optional<FrameExtents> extents = readFrameExtents(xdisplay, xwindow, property)) return extents;
    if (g_get_monotonic_time() >= deadline) return std::nullopt;
    g_usleep(kPollIntervalUs);
  }
}

#else

std::optional<FrameExtents> requestFrameExtents(GtkWindow*) { return std::nullopt; }

#endif

}  // namespace lockvale::shell
