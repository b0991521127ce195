#pragma once
// How a window event looks to pages: its event name and payload.

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "shell/WindowEvent.h"

namespace lockvale::shell {

struct PageEvent {
  std::string name;  // e.g. "window:resized"
  nlohmann::json payload;
};

// The page event for a window event; none for events pages never see
// (the window's own destruction).
std::optional<PageEvent> pageEventFor(const WindowEvent& event);

}  // namespace lockvale::shell
