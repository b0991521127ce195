#pragma once
// The name a save dialog proposes for a download. The page (or the server)
// suggests it, so it is made harmless first: it names a file in the folder
// the dialog shows, never a path, never a hidden file, and never contains a
// character that a terminal or a file manager would act on.

#include <string>
#include <string_view>

namespace lockvale::downloads {

// The name proposed when nothing of the suggestion is left.
inline constexpr const char* kFallbackFileName = "download";

// Longest name in bytes that the usual Linux file systems take.
inline constexpr std::size_t kMaxFileNameBytes = 255;

// What follows the last '/' or '\\', with control characters (C0, DEL, C1)
// removed, bytes that are not UTF-8 replaced by '_', and leading dots and
// spaces and trailing spaces dropped; cut to kMaxFileNameBytes on a
// character boundary, keeping a short extension. Empty or nothing left:
// kFallbackFileName.
std::string safeFileName(std::string_view suggested);

}  // namespace lockvale::downloads
