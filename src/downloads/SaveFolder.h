#pragma once
// The folder a save dialog opens in: the desktop's download folder
// (XDG_DOWNLOAD_DIR of the user's user-dirs.dirs, as GLib reads it) when it
// is an existing directory, else the home directory.

#include <optional>
#include <string>

namespace lockvale::downloads {

// `downloadFolder`: the desktop's download folder, none when it names none.
std::string proposedSaveFolder(const std::optional<std::string>& downloadFolder, const std::string& home);

}  // namespace lockvale::downloads
