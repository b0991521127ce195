/*
 * Maps each shell window event to the name and JSON payload that pages receive, with std::visit
 * choosing the branch by type at compile time. Drag events get one name per kind and are the only
 * events marked as not kept while hidden; only entry and drop carry the dragged paths.
 */
#include "shell/WindowEventMessage.h"

#include <type_traits>

namespace lockvale::shell {
namespace {

using nlohmann::json;

json position(double x, double y) { return json{{"x", x}, {"y", y}}; }

const char* dragEventName(DragDrop::Kind kind) {
  switch (kind) {
    case DragDrop::Kind::Enter: return "window:drag-enter";
    case DragDrop::Kind::Over: return "window:drag-over";
    case DragDrop::Kind::Drop: return "window:drop";
    case DragDrop::Kind::Leave: return "window:drag-leave";
  }
  // Reached only for a kind value outside the four enumerators; it falls back to the leave name.
  return "window:drag-leave";
}

PageEvent dragEvent(const DragDrop& drag) {
  // The payload starts null, and Leave keeps it so.
  PageEvent event{dragEventName(drag.kind), nullptr, false};
  switch (drag.kind) {
    case DragDrop::Kind::Enter:
    case DragDrop::Kind::Drop:
      event.payload = json{{"paths", drag.paths}, {"position", position(drag.x, drag.y)}};
      break;
    case DragDrop::Kind::Over: event.payload = json{{"position", position(drag.x, drag.y)}}; break;
    case DragDrop::Kind::Leave: break;
  }
  return event;
}

}  // namespace

std::optional<PageEvent> pageEventFor(const WindowEvent& event) {
  return std::visit(
      [](const auto& e) -> std::optional<PageEvent> {
        using E = std::decay_t<decltype(e)>;
        if constexpr (std::is_same_v<E, CloseRequested>) {
          // Cases built with two fields leave keptWhileHidden at its default of true.
          return PageEvent{"window:close-requested", nullptr};
        } else if constexpr (std::is_same_v<E, Resized>) {
          return PageEvent{"window:resized", json{{"width", e.width}, {"height", e.height}}};
        } else if constexpr (std::is_same_v<E, Moved>) {
          return PageEvent{"window:moved", json{{"x", e.x}, {"y", e.y}}};
        } else if constexpr (std::is_same_v<E, Focused>) {
          return PageEvent{e.gained ? "window:focus" : "window:blur", nullptr};
        } else if constexpr (std::is_same_v<E, ScaleFactorChanged>) {
          return PageEvent{"window:scale-changed", json{{"scaleFactor", e.scaleFactor}}};
        } else if constexpr (std::is_same_v<E, ThemeChanged>) {
          // The payload is a bare JSON string, not an object.
          return PageEvent{"window:theme-changed", e.dark ? "dark" : "light"};
        } else if constexpr (std::is_same_v<E, DragDrop>) {
          return dragEvent(e);
        } else {
          // Destroyed is the only alternative that reaches this branch, so offerToPages returns
          // early on it.
          return std::nullopt;
        }
      },
      event);
}

}  // namespace lockvale::shell
