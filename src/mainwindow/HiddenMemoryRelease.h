#pragma once
// While the window `main` waits hidden (closed to the tray), hands back memory
// that nothing needs off screen, without stopping the page: its timers,
// network and bridge go on as before, and Show draws it at once.
//
// What the program itself can return is the heap that the user interface
// process freed when the engine dropped the view's drawing buffers, some
// seconds after the view left the screen: malloc keeps such memory for reuse
// unless asked to give it back. The engine's own processes are looked after
// by the memory pressure settings given to their contexts (see
// webview/WebContextRegistry) and by the engine itself. Thin glue over the
// view's map signals and a GLib timer; the timing is HiddenReleasePlan's.
// Main thread only.

#include <webkit2/webkit2.h>

#include <chrono>

namespace lockvale::mainwindow {

// Watches `view` for as long as it lives; releases once `delay` after each
// time it leaves the screen and stays off it.
void attachHiddenMemoryRelease(WebKitWebView* view, std::chrono::milliseconds delay);

}  // namespace lockvale::mainwindow
