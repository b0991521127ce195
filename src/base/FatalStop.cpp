/*
 * Writes a prefixed fatal line to standard error, then ends the process with _exit once stdout and
 * stderr are flushed.
 */
#include "base/FatalStop.h"

#include <unistd.h>

#include <cstdio>
#include <string>

namespace lockvale {

void writeFatalLine(std::string_view message) {
  std::string line = "lockvale-desktop: fatal: ";
  line.append(message);
  line.push_back('\n');
  // One fwrite of the whole line keeps the prefix, message and newline together.
  std::fwrite(line.data(), 1, line.size(), stderr);
}

void fatalStop(std::string_view message) {
  writeFatalLine(message);
  endProcessNow(kFatalExitStatus);
}

void endProcessNow(int status) {
  std::fflush(stdout);
  std::fflush(stderr);
  _exit(status);
}

}  // namespace lockvale
