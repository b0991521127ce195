#pragma once
// The label of the program's one window. Permissions are granted to it, the
// tray's Show and the application menu act on it, and pages name it.

namespace lockvale {

inline constexpr const char* kMainWindowLabel = "main";

}  // namespace lockvale
