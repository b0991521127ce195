/*
 * Builds the ordered launcher list for one address, with wslview first only under WSL and the
 * address as one argument of each launcher, and joins a launcher into a single space-separated
 * line.
 */
#include "opener/LauncherList.h"

namespace lockvale::opener {

std::vector<Launcher> buildLauncherList(std::string_view address, bool underWsl) {
  const std::string target(address);
  std::vector<Launcher> launchers;
  if (underWsl) launchers.push_back({"wslview", {target}});
  launchers.push_back({"xdg-open", {target}});
  launchers.push_back({"gio", {"open", target}});
  launchers.push_back({"gnome-open", {target}});
  launchers.push_back({"kde-open", {target}});
  return launchers;
}

std::string commandLine(const Launcher& launcher) {
  std::string line = launcher.program;
  for (const std::string& argument : launcher.arguments) {
    // Nothing is quoted, so an argument that contains spaces cannot be told apart in the joined
    // line.
    line += ' ';
    line += argument;
  }
  return line;
}

}  // namespace lockvale::opener
