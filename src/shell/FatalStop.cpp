#include "shell/FatalStop.h"

#include <unistd.h>

#include <cstdio>
#include <string>

namespace lockvale::shell {

void fatalStop(std::string_view message) {
  std::string line = "lockvale-desktop: fatal: ";
  line.append(message);
  line.push_back('\n');
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
  // _exit: no atexit handlers and no static destructors; GTK and WebKit
  // objects may be half built when this is called.
  _exit(kFatalExitStatus);
}

}  // namespace lockvale::shell
