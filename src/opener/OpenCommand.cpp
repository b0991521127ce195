/*
 * Runs one open command. decodeOpenRequest reads the required path and the optional program name.
 * runOpenRequest checks the path with the validator, then hands it to the default or the
 * named-program launcher, and rewords a start failure as a shell IO error. Accepted program names
 * are lower-cased with Unicode rules and mapped to the program each one starts.
 */
#include "opener/OpenCommand.h"

#include <glib.h>

#include <array>
#include <string>
#include <utility>

#include "bridge/Arguments.h"

namespace lockvale::opener {

namespace {

constexpr std::string_view kCommand = "open";

// An absent or null with gives an empty optional, the desktop default; the refusal quotes the name
// as sent, not lower-cased.
Result<std::optional<std::string>> decodeProgram(const nlohmann::json& args) {
  Result<std::optional<std::string>> name = bridge::optionalCString(args, "with", kCommand);
  if (!name) return name.error();
  if (!*name) return std::optional<std::string>();
  const std::optional<std::string_view> program = namedProgram(**name);
  if (!program) return bridge::invalidArgument("with", kCommand, "unknown program " + **name);
  return std::optional<std::string>(std::string(*program));
}

Result<void> launch(const OpenRequest& request, const OpenLaunchers& launchers) {
  if (request.program) return launchers.openWith(request.path, *request.program);
  return launchers.openDetached(request.path);
}

}  // namespace

// path is decoded first, so a request missing both arguments reports path.
Result<OpenRequest> decodeOpenRequest(const nlohmann::json& args) {
  Result<std::string> path = bridge::requiredCString(args, "path", kCommand);
  if (!path) return path.error();
  Result<std::optional<std::string>> program = decodeProgram(args);
  if (!program) return program.error();
  return OpenRequest{std::move(*path), std::move(*program)};
}

Result<nlohmann::json> runOpenRequest(const nlohmann::json& args, const OpenValidator& validator,
                                      const OpenLaunchers& launchers) {
  Result<OpenRequest> request = decodeOpenRequest(args);
  if (!request) return request.error();
  // The check precedes any launch, so a refused address starts nothing, whether or not a program
  // is named.
  if (Result<void> allowed = validator.check(request->path); !allowed) return allowed.error();
  if (Result<void> started = launch(*request, launchers); !started) {
    return Error{"Scoped shell IO error: " + started.error().text};
  }
  // Success is answered with JSON null.
  return nlohmann::json(nullptr);
}

// --- The program names a request may carry ---

namespace {

// Keys are lower-case because lookups compare the lower-cased name; two keys may start one
// program.
constexpr std::array<std::pair<std::string_view, std::string_view>, 12> kNamedPrograms = {{
    {"open", "open"},
    {"start", "start"},
    {"xdg-open", "xdg-open"},
    {"gio", "gio"},
    {"gnome-open", "gnome-open"},
    {"kde-open", "kde-open"},
    {"wslview", "wslview"},
    {"firefox", "firefox"},
    {"google chrome", "google-chrome"},
    {"chrome", "google-chrome"},
    {"chromium", "chromium"},
    {"safari", "safari"},
}};

// Unicode lower-casing, so a name is judged by the letters it reads as.
// Text that is not UTF-8 names no program.
std::optional<std::string> lowerCased(std::string_view name) {
  // Checked first, since lower-casing expects valid UTF-8.
  if (!g_utf8_validate(name.data(), static_cast<gssize>(name.size()), nullptr)) return std::nullopt;
  // g_autofree frees the glib buffer when the scope ends, after the return value has been copied
  // from it.
  g_autofree gchar* lowered = g_utf8_strdown(name.data(), static_cast<gssize>(name.size()));
  return std::string(lowered);
}

}  // namespace

std::optional<std::string_view> namedProgram(std::string_view name) {
  const std::optional<std::string> lowered = lowerCased(name);
  if (!lowered) return std::nullopt;
  // Linear search; the first equal key wins.
  for (const auto& [accepted, program] : kNamedPrograms) {
    if (*lowered == accepted) return program;
  }
  return std::nullopt;
}

}  // namespace lockvale::opener
