/*
 * Builds "<pid>-<n>" tray identifiers from the process id and one function-local counter that
 * starts at 1 and is created on first use.
 */
#include "shell/indicator/TrayIdentifier.h"

#include <unistd.h>

namespace lockvale::shell {

std::string formatTrayIdentifier(long processId, std::uint64_t sequence) {
  return std::to_string(processId) + "-" + std::to_string(sequence);
}

std::string nextTrayIdentifier() {
  static TrayIdentifierCounter counter;
  return formatTrayIdentifier(static_cast<long>(getpid()), counter.take());
}

}  // namespace lockvale::shell
