#pragma once
// The drag-region page script: presses on elements with the attribute
// data-lockvale-drag-region (any value but "false") become the window
// commands "window/start_dragging" (single press) and "window/toggle_maximize"
// (double press).

#include <string_view>

namespace lockvale::webview {

inline constexpr std::string_view kDragRegionAttribute = "data-lockvale-drag-region";

// The script text, embedded from DragRegionScript.js when the program is built.
std::string_view dragRegionScript();

}  // namespace lockvale::webview
