#pragma once
// Directories private to the user: the web data directory (it holds the
// session cookie jar as plain text) and the tray icon directory in the
// shared temp directory when there is no runtime directory.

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

}  // namespace lockvale
