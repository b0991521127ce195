#pragma once
// The opener's open command, apart from the bridge and its threads: decode
// the request, check the address, start the launcher, answer null or the
// failure text the page receives.

#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "base/Result.h"
#include "opener/OpenValidator.h"

namespace lockvale::opener {

struct OpenRequest {
  std::string path;                    // handed to the launcher as it is
  std::optional<std::string> program;  // the program a `with` name starts; none: the desktop's default
};

// Argument errors use the bridge's form for the command "open"; a `with`
// that names no accepted program is "unknown program " + the name as sent.
// A path or name holding NUL is refused: the launcher's argument list would
// end it there, and the address checked would not be the one opened.
Result<OpenRequest> decodeOpenRequest(const nlohmann::json& args);

// How the command starts launchers: OpenerFacility's detached operations,
// or stand-ins in tests.
struct OpenLaunchers {
  std::function<Result<void>(std::string_view address)> openDetached;
  std::function<Result<void>(std::string_view address, std::string_view program)> openWith;
};

// One request from start to answer. The address is checked before any
// launch, whether or not a program is named. A start failure is answered
// "Scoped shell IO error: " + the system's error.
Result<nlohmann::json> runOpenRequest(const nlohmann::json& args, const OpenValidator& validator,
                                      const OpenLaunchers& launchers);

// --- The program names a request may carry ---

// The program to start for `name`, compared after lower-casing and exactly
// otherwise; nullopt for a name that is not accepted ("google-chrome" among
// them, although "chrome" starts it).
std::optional<std::string_view> namedProgram(std::string_view name);

}  // namespace lockvale::opener
