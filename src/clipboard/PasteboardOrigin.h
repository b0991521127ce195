#pragma once
// The origin of the document that wrote a clipboard offer, as the engine
// records it. When a page writes the clipboard through
// navigator.clipboard.write/writeText, or sets data in a copy or cut
// handler, the engine adds a target of its own to the offer
// (kEngineCustomDataTarget) whose data begins with the writing document's
// serialised origin. The engine writes that origin itself: page script sets
// the data that follows it but never the origin, and a frame's writes carry
// the frame's own origin. Pure.

#include <optional>
#include <string>
#include <string_view>

namespace lockvale::clipboard {

inline constexpr const char* kEngineCustomDataTarget = "org.webkitgtk.WebKit.custom-pasteboard-data";

// The origin at the start of the engine's custom data; none when the data is
// not in the layout this engine writes (a version number, then the origin as
// a length-prefixed string) or the origin is not ASCII.
std::optional<std::string> pasteboardWriterOrigin(std::string_view customData);

}  // namespace lockvale::clipboard
