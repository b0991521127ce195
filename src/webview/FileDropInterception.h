#pragma once
// Files dragged onto a web view are taken from the page and reported as the
// window's drag-and-drop events. Drags that carry no file (text, or a URI
// list of web addresses only) stay the engine's.

#include <webkit2/webkit2.h>

#include <functional>

#include "shell/WindowEvent.h"

namespace lockvale::webview {

// Called on the main thread, within the GTK drag handler; positions are in
// device pixels of the view.
using DragDropReport = std::function<void(const shell::DragDrop&)>;

// Connects the view's drag handlers. Without a report function nothing is
// connected and every drag is the engine's.
void installFileDropInterception(WebKitWebView* view, DragDropReport report);

}  // namespace lockvale::webview
