#pragma once
// The desktop launcher programs that can hand an address to the user's
// default handler, in the order they are tried.

#include <string>
#include <string_view>
#include <vector>

namespace lockvale::opener {

// One program to start: looked up on PATH, given exactly these arguments
// (no shell is involved, so nothing in them is interpreted).
struct Launcher {
  std::string program;
  std::vector<std::string> arguments;

  bool operator==(const Launcher&) const = default;
};

// wslview (only under WSL, where it reaches the Windows handlers), then the
// freedesktop, GIO, GNOME and KDE launchers. Built per request, so a launcher
// installed while the program runs is found next time.
std::vector<Launcher> buildLauncherList(std::string_view address, bool underWsl);

// The launcher as one line of text: the program and its arguments separated
// by spaces. Only used inside failure texts.
std::string commandLine(const Launcher& launcher);

}  // namespace lockvale::opener
