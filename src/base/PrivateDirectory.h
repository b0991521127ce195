#pragma once
// Creating the web data directory. It holds the session cookie jar as plain
// text, so every directory this program creates on the way is private to the
// user (0700) whatever the umask allows; a directory that already exists is
// used as it is.

#include <string>

#include "base/Result.h"

namespace lockvale::webview {

// Succeeds when `path` exists (its metadata can be read) or has been created
// with all missing parents. The error names the directory that could not be
// created and the operating system's reason.
Result<void> ensurePrivateDirectory(const std::string& path);

}  // namespace lockvale::webview
