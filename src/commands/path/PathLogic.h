#pragma once
// The path command family's answers: POSIX path text operations, and the
// base directories a page may ask for by name. Pure text work; nothing here
// touches the file system.
//
// Common rules: "/" is the only separator; a run of separators counts as
// one; no symbolic link is followed and no path is checked to exist.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/Environment.h"

namespace lockvale::commands {

// The last component, trailing separators ignored: "/a/b/" -> "b",
// "/" -> "", "" -> "". When `extension` is given, is not empty, and the
// component ends with it and is longer than it, it is cut off:
// ("a.txt", ".txt") -> "a", (".txt", ".txt") -> ".txt".
std::string basename(std::string_view path, std::optional<std::string_view> extension = std::nullopt);

// Everything before the last component, trailing separators ignored and
// the separators before the component dropped: "/a/b/" -> "/a", "/a" -> "/",
// "a" -> ".", "" -> ".", "/" -> "/", "//a" -> "/".
std::string dirname(std::string_view path);

// The last component's suffix from its last ".", unless that dot is one of
// the component's leading dots: "a.tar.gz" -> ".gz", "a." -> ".",
// ".bashrc" -> "", ".." -> "", "..a.b" -> ".b", "a/b.c/" -> ".c", "a" -> "".
std::string extname(std::string_view path);

// Starts with "/".
bool isAbsolute(std::string_view path);

// Removes "." components and empty ones, and lets ".." cancel the component
// before it. At the root ".." stays at the root ("/.." -> "/"); a relative
// path keeps the ".." components it cannot cancel ("../a/../.." -> "../..").
// A trailing separator in the input is kept ("a/b/" -> "a/b/"), except that
// the root is "/". An empty result is ".": "" -> ".", "a/.." -> ".",
// "a/../" -> "./".
std::string normalize(std::string_view path);

// The non-empty parts joined with "/", then normalised; "." when every part
// is empty or there are none.
std::string join(const std::vector<std::string>& parts);

// Absolute path reached by applying the parts from left to right as a shell
// "cd" would: an absolute part starts over, a relative one goes below.
// Starts from `currentDirectory` (itself resolved against "/" when it is not
// absolute). Empty parts are skipped. The result is normalised and has no
// trailing separator unless it is "/".
std::string resolve(const std::vector<std::string>& parts, std::string_view currentDirectory);

// Base directories by name, from the environment:
//   home          HOME when set and not empty, else the user database's entry
//   config        XDG_CONFIG_HOME, else home + "/.config"
//   data          XDG_DATA_HOME, else home + "/.local/share"
//   localData     the same as data (Linux keeps no separate local store)
//   cache         XDG_CACHE_HOME, else home + "/.cache"
//   runtime       XDG_RUNTIME_DIR; it has no fallback
//   temp          TMPDIR, else "/tmp"
//   appConfig, appData, appLocalData, appCache
//                 config, data, localData, cache + "/" + identifier
//   appLog        data + "/" + identifier + "/logs"
// An XDG variable (and TMPDIR) that is set but empty or relative is ignored,
// as the XDG base directory rules demand. nullopt for any other name, when
// a needed base is unknown, and for the app* names when the identifier is
// empty or not one path component ("", ".", "..", or holding "/").
// The user directories (desktop, document, download, audio, picture,
// public, template, video) are not resolved here.
std::optional<std::string> resolveBaseDirectory(std::string_view name, const Environment& env,
                                                std::string_view applicationIdentifier);

}  // namespace lockvale::commands
