#pragma once
// The program names an open request may carry, and the program each one
// starts. Names are compared after lower-casing, exactly otherwise.

#include <optional>
#include <string_view>

namespace lockvale::opener {

// The program to start for `name`, or nullopt for a name that is not
// accepted ("google-chrome" among them, although "chrome" starts it).
std::optional<std::string_view> namedProgram(std::string_view name);

}  // namespace lockvale::opener
