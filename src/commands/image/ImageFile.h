#pragma once
// Reading the file behind image/from_path. A page names any path it likes,
// so the file is judged before it is opened and again once it is open, and
// every failure reads the same: the answer tells the page no more about the
// user's files than whether an image came back. POSIX only; no GTK.
//
// Symbolic links are followed, as for any program that opens a path (icon
// themes are made of links): what counts is the file at the end. A link to
// a device, a pipe or a directory is refused like the thing itself, so a
// link adds nothing the page could not reach by naming its target.

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/Result.h"
#include "commands/image/ImageArguments.h"

namespace lockvale::commands {

// A file larger than this is no icon a page could want, and is not read.
inline constexpr off_t kMaxImageFileBytes = static_cast<off_t>(kMaxEncodedImageBytes);

// The one answer for a path that gives no image: missing, not a regular
// file, unreadable, too large, or (said by the caller) not decodable. The
// path is quoted as the page gave it, escaped as a JSON string.
Error imageFileError(std::string_view path);

// The bytes of the regular file at `path`, at most `maxBytes` of them.
// The path's type is looked up first (stat), so a device, pipe or socket is
// never opened; the open (O_NOCTTY, O_NONBLOCK, close-on-exec) is checked
// again with fstat to be the same regular file, in case the name was
// swapped in between. A path holding NUL is refused (the system would read
// only up to it).
Result<std::vector<std::uint8_t>> readImageFile(const std::string& path, off_t maxBytes = kMaxImageFileBytes);

}  // namespace lockvale::commands
