/*
 * Provides the real Environment, with variables from getenv and the home directory from the
 * user-database entry for the real user id.
 */
#include "base/Environment.h"

#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

namespace lockvale {
namespace {

std::optional<std::string> readVariable(const std::string& name) {
  const char* value = std::getenv(name.c_str());
  if (!value) return std::nullopt;
  return std::string(value);
}

std::string passwdHome() {
  long suggested = sysconf(_SC_GETPW_R_SIZE_MAX);
  // sysconf returns -1 when it suggests no size, so 16384 bytes are used then.
  std::vector<char> buffer(suggested > 0 ? static_cast<size_t>(suggested) : 16384);
  passwd entry{};
  passwd* found = nullptr;
  // ERANGE means the record did not fit: grow the buffer and ask again.
  while (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == ERANGE) {
    buffer.resize(buffer.size() * 2);
  }
  // A missing entry or any error other than ERANGE yields an empty string, which Environment
  // treats as an unknown home.
  if (!found || !found->pw_dir) return {};
  return found->pw_dir;
}

}  // namespace

Environment processEnvironment() { return Environment{readVariable, passwdHome}; }

}  // namespace lockvale
