#pragma once
// Directories private to the user: the web data directory (it holds the
// session cookie jar as plain text), the tray icon directory in the shared
// temp directory when there is no runtime directory, and the instance
// socket's directory there when no other place has room for its path.

#include <sys/types.h>

#include <string>
#include <string_view>

#include "base/Result.h"

namespace lockvale {

// Succeeds when `path` exists (its metadata can be read) or has been created
// with all missing parents, every directory created on the way exactly 0700
// whatever the umask allows; a directory that already exists is used as it
// is. The error names `what`, the directory that could not be created and
// the operating system's reason.
Result<void> ensurePrivateDirectory(const std::string& path, std::string_view what = "directory");

// As above, and then `path` itself must be a real directory (not a symbolic
// link) owned by `owner`: in a directory other users can write to, someone
// may have made the name first.
Result<void> ensureOwnPrivateDirectory(const std::string& path, uid_t owner, std::string_view what = "directory");

// As ensureOwnPrivateDirectory, and no group or other permission bit may be
// set either: a directory whose contents the program trusts (a socket that
// stands for the user's own running instance) in a place every user can
// write to. A directory left by an earlier start is used only when it still
// passes every check; nothing is repaired, since a directory someone else
// prepared may already hold what they put there.
Result<void> ensureSoleUserDirectory(const std::string& path, uid_t owner, std::string_view what = "directory");

}  // namespace lockvale
