#pragma once
// The tray family's pure half: which directory a page may have tray icon
// files written to. No GTK.

#include <sys/types.h>

#include <optional>
#include <string_view>

#include "base/Result.h"

namespace lockvale::commands {

// What lstat says about the directory, as far as the rule needs it.
struct DirectoryFacts {
  bool isDirectory = false;  // a real directory, not a symbolic link to one
  uid_t owner = 0;
  mode_t mode = 0;
};

// A page may point icon files only at an absolute directory of this user that
// no other user can write to: anywhere else, somebody else could plant a link
// at the icon's name, or read the user's files through one. `facts` is absent
// when the path does not exist.
Result<void> judgeTempDirectory(std::string_view path, const std::optional<DirectoryFacts>& facts, uid_t user);

}  // namespace lockvale::commands
