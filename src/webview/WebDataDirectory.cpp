/*
 * Finds the web data directory from the environment. It uses an absolute XDG_DATA_HOME if there is
 * one, or else the home directory joined with .local/share, and puts the application identifier
 * below that base.
 */
#include "webview/WebDataDirectory.h"

#include <filesystem>

namespace lockvale::webview {
namespace {

std::optional<std::string> homeDirectory(const Environment& environment) {
  std::optional<std::string> home = environment.variable("HOME");
  // An empty HOME counts as unset and falls through to the user database entry.
  if (home && !home->empty()) return home;
  std::string fromDatabase = environment.userDatabaseHome();
  if (!fromDatabase.empty()) return fromDatabase;
  return std::nullopt;
}

// A relative XDG_DATA_HOME is invalid by the XDG base directory rules and is
// ignored, as an unset one is.
std::optional<std::filesystem::path> dataHome(const Environment& environment) {
  std::optional<std::string> xdg = environment.variable("XDG_DATA_HOME");
  // front() is read only after the emptiness check, and the leading "/" is the test for an
  // absolute path.
  if (xdg && !xdg->empty() && xdg->front() == '/') return std::filesystem::path(*xdg);
  std::optional<std::string> home = homeDirectory(environment);
  if (!home) return std::nullopt;
  // path's operator/ adds no second separator, so a HOME of /home/ann/ gives
  // /home/ann/.local/share.
  return std::filesystem::path(*home) / ".local/share";
}

}  // namespace

std::optional<std::string> resolveWebDataDirectory(const Environment& environment,
                                                   std::string_view applicationIdentifier) {
  std::optional<std::filesystem::path> base = dataHome(environment);
  if (!base) return std::nullopt;
  return (*base / std::filesystem::path(applicationIdentifier)).string();
}

}  // namespace lockvale::webview
