#include "mainwindow/HideOnClose.h"

#include <variant>

namespace lockvale::mainwindow {

void hideOnClose(const shell::WindowHandle& window) {
  // The handler keeps its own handle: the window lives as long as the
  // process, so it never has to be looked up again.
  window->onEvent([held = window](shell::WindowEvent& event) {
    auto* close = std::get_if<shell::CloseRequested>(&event);
    if (!close) return;
    close->veto();
    (void)held->hide();
  });
}

}  // namespace lockvale::mainwindow
