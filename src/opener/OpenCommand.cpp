#include "opener/OpenCommand.h"

#include "opener/NamedProgram.h"
#include "bridge/Arguments.h"

namespace lockvale::opener {
namespace {

constexpr std::string_view kCommand = "open";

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
  if (Result<void> allowed = validator.check(request->path); !allowed) return allowed.error();
  if (Result<void> started = launch(*request, launchers); !started) {
    return Error{"Scoped shell IO error: " + started.error().text};
  }
  return nlohmann::json(nullptr);
}

}  // namespace lockvale::opener
