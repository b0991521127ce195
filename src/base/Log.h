#pragma once
// The program's own log messages, through GLib's structured logging under one
// domain. Debug messages are the expected refusals and drops (a navigation
// handed to the desktop, a hand-off dropped); GLib prints them only when
// G_MESSAGES_DEBUG names the domain (or is "all"). Warnings are what should
// not happen (no launcher could start); they are always printed. On a desktop
// whose standard error is the journal, both go to the journal.
//
// Never pass a key, a command's arguments or page content: an address is the
// most a message may quote.

#include <string>
#include <string_view>

namespace lockvale {

inline constexpr const char* kLogDomain = "lockvale-desktop";

void logDebug(std::string_view message);
void logWarning(std::string_view message);

// The message as it is written: control characters (a line feed, an escape
// sequence) become \xNN, so that one message stays one line and cannot
// rewrite the terminal.
std::string printableLogText(std::string_view message);

}  // namespace lockvale
