#pragma once
// The process environment as the web view layer reads it, injectable so that
// directory resolution and the automation switch are tested without touching
// the real environment or user database.

#include <functional>
#include <optional>
#include <string>

namespace lockvale {

struct Environment {
  // Value of an environment variable; none when it is unset.
  std::function<std::optional<std::string>(const std::string& name)> variable;
  // Home directory of the process's user in the user database; empty when unknown.
  std::function<std::string()> userDatabaseHome;
};

// The real environment: getenv and the passwd entry of the real user id.
Environment processEnvironment();

}  // namespace lockvale
