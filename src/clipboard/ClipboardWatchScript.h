#pragma once
// The clipboard watch script (ClipboardWatchScript.js) as text, ready to
// inject into its own script world, and the names it shares with the native
// side. Pure.

#include <cstddef>
#include <string>
#include <string_view>

namespace lockvale::clipboard {

// The script world of the watch script; its message handler is registered
// for this world alone, so no page or frame can post to it.
inline constexpr const char* kClipboardWatchWorld = "lockvale-clipboard";
inline constexpr const char* kClipboardWatchHandler = "lockvaleClipboard";
// Longer selections are not reported: no secret is that long, and a person
// who copies a whole page does not want it cleared.
inline constexpr std::size_t kLongestReportedText = 64 * 1024;

// The script with the vault origin (as serialised, e.g.
// "https://vault.example") written in.
std::string clipboardWatchScript(std::string_view vaultOrigin);

// The template as built into the program.
std::string_view clipboardWatchScriptTemplate();

}  // namespace lockvale::clipboard
