#pragma once
// An environment as the web view layer reads it, made of a fixed table of
// variables and a fixed user database home, for tests of code that resolves
// directories and switches without looking at the real process.

#include <map>
#include <optional>
#include <string>
#include <utility>

#include "base/Environment.h"

namespace lockvale::testsupport {

// Variables not in the table are unset; an empty `userDatabaseHome` means the
// user database does not know the user's home.
inline Environment fakeEnvironment(std::map<std::string, std::string> variables, std::string userDatabaseHome = "") {
  Environment environment;
  environment.variable = [variables = std::move(variables)](const std::string& name) -> std::optional<std::string> {
    const auto found = variables.find(name);
    if (found == variables.end()) return std::nullopt;
    return found->second;
  };
  environment.userDatabaseHome = [home = std::move(userDatabaseHome)] { return home; };
  return environment;
}

}  // namespace lockvale::testsupport
