#pragma once
// A failure during startup that the program cannot go on from: the message
// goes to standard error and the process ends at once with status 101,
// without clean-up.

#include <string_view>

namespace lockvale {

inline constexpr int kFatalExitStatus = 101;

[[noreturn]] void fatalStop(std::string_view message);

// The line fatalStop writes, without ending the process: for a thread that
// reports what failed before the thread that stops the start says so.
void writeFatalLine(std::string_view message);

// Ends the process at once with `status` once the standard streams are
// flushed: no atexit handlers and no static destructors, so GTK and WebKit
// objects, whole or half built, are left to the operating system.
[[noreturn]] void endProcessNow(int status);

}  // namespace lockvale
