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
  // Whether a vault document that is hidden (in the page cache) learns of
  // the latest such event when it is shown again. A drag is about the page
  // on the screen at that moment: its files are never handed to another.
  bool keptWhileHidden = true;
};

// The page event for a window event; none for events pages never see
// (the window's own destruction).
std::optional<PageEvent> pageEventFor(const WindowEvent& event);

}  // namespace lockvale::shell
