#pragma once
// Events of one window as the shell delivers them to the window's handlers,
// on the main thread, one at a time.

#include <string>
#include <variant>
#include <vector>

namespace lockvale::shell {

// A close request carries a veto: a handler that vetoes keeps the window.
struct CloseRequested {
  bool vetoed = false;
  void veto() { vetoed = true; }
};
struct Destroyed {};
struct Resized {
  int width = 0;
  int height = 0;
};
struct Moved {
  int x = 0;
  int y = 0;
};
struct Focused {
  bool gained = false;
};
struct ScaleFactorChanged {
  int scaleFactor = 1;
};
struct ThemeChanged {
  bool dark = false;
};
struct DragDrop {
  enum class Kind { Enter, Over, Drop, Leave } kind = Kind::Enter;
  std::vector<std::string> paths;
  double x = 0;
  double y = 0;
};

using WindowEvent =
    std::variant<CloseRequested, Destroyed, Resized, Moved, Focused, ScaleFactorChanged, ThemeChanged, DragDrop>;

}  // namespace lockvale::shell
