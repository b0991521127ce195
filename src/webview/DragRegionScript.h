#pragma once
// The drag-region page script: presses on elements with the attribute
// data-lockvale-drag-region (any value but "false") become the window
// commands "window/start_dragging" (single press) and "window/toggle_maximize"
// (double press).

#include <string_view>

#include "shell/Application.h"

namespace lockvale::webview {

inline constexpr std::string_view kDragRegionAttribute = "data-lockvale-drag-region";

// The script text, embedded from DragRegionScript.js when the program is built.
std::string_view dragRegionScript();

// The web view layer's plugin: it only brings the drag-region page script,
// which every top-level document then runs.
shell::Plugin dragRegionPlugin();

}  // namespace lockvale::webview
