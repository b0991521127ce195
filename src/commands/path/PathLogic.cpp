/*
 * Implements the path text operations and the base directory lookup declared in the header, using
 * only string work and no file system access. Small helpers split a path into its non-empty
 * components, rejoin them, and append one component under a base without doubling separators.
 * normalize is built on these helpers, and join and resolve both end by calling it. The
 * environment is read only through the Environment's optional callbacks, so a missing callback
 * acts like an unset variable or an unknown home.
 */
#include "commands/path/PathLogic.h"

#include <utility>

namespace lockvale::commands {
namespace {

// The path without its trailing separators; a path of separators only
// keeps one.
std::string_view trimTrailingSeparators(std::string_view path) {
  std::size_t end = path.size();
  while (end > 1 && path[end - 1] == '/') --end;
  return path.substr(0, end);
}

std::vector<std::string_view> components(std::string_view path) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  // `<=` lets the text after the last separator be seen, and `end > start` drops empty segments.
  // Tracing "/a//b/" gives {"a", "b"}; the final pass starts at the size, finds nothing and pushes
  // nothing.
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    if (end > start) parts.push_back(path.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

std::string joinComponents(const std::vector<std::string_view>& parts) {
  std::string joined;
  for (std::string_view part : parts) {
    if (!joined.empty()) joined += '/';
    joined += part;
  }
  return joined;
}

// `base` + "/" + `component`, without doubling a separator `base` ends in.
std::string below(std::string_view base, std::string_view component) {
  std::string joined(trimTrailingSeparators(base));
  // Only the root keeps its own separator: below("/", "x") gives "/x", and below("/a//", "x")
  // trims to "/a" and gives "/a/x".
  if (joined != "/") joined += '/';
  joined += component;
  return joined;
}

std::optional<std::string> variable(const Environment& env, const char* name) {
  // With no variable callback, every variable counts as unset.
  if (!env.variable) return std::nullopt;
  return env.variable(name);
}

// An XDG base directory variable counts only when it holds an absolute path.
std::optional<std::string> absoluteVariable(const Environment& env, const char* name) {
  std::optional<std::string> value = variable(env, name);
  if (!value || !isAbsolute(*value)) return std::nullopt;
  return value;
}

std::optional<std::string> homeDirectory(const Environment& env) {
  std::optional<std::string> home = variable(env, "HOME");
  // An empty HOME counts as unset and falls through to the user database. An empty answer from the
  // database, or no callback for it, leaves home unknown.
  if (home && !home->empty()) return home;
  if (env.userDatabaseHome) {
    std::string fromDatabase = env.userDatabaseHome();
    if (!fromDatabase.empty()) return fromDatabase;
  }
  return std::nullopt;
}

std::optional<std::string> xdgDirectory(const Environment& env, const char* name, std::string_view belowHome) {
  if (std::optional<std::string> set = absoluteVariable(env, name)) return set;
  std::optional<std::string> home = homeDirectory(env);
  if (!home) return std::nullopt;
  return below(*home, belowHome);
}

std::optional<std::string> plainBaseDirectory(std::string_view name, const Environment& env) {
  if (name == "home") return homeDirectory(env);
  if (name == "config") return xdgDirectory(env, "XDG_CONFIG_HOME", ".config");
  if (name == "data" || name == "localData") return xdgDirectory(env, "XDG_DATA_HOME", ".local/share");
  if (name == "cache") return xdgDirectory(env, "XDG_CACHE_HOME", ".cache");
  if (name == "runtime") return absoluteVariable(env, "XDG_RUNTIME_DIR");
  // Only TMPDIR has a fixed fallback, so "temp" never yields nullopt.
  if (name == "temp") return absoluteVariable(env, "TMPDIR").value_or("/tmp");
  return std::nullopt;
}

// The identifier names one directory below a base, never the base itself
// nor one outside it.
bool isSingleComponent(std::string_view identifier) {
  return !identifier.empty() && identifier != "." && identifier != ".." &&
         identifier.find('/') == std::string_view::npos;
}

}  // namespace

std::string basename(std::string_view path, std::optional<std::string_view> extension) {
  const std::string_view trimmed = trimTrailingSeparators(path);
  const std::size_t slash = trimmed.rfind('/');
  std::string_view name = slash == std::string_view::npos ? trimmed : trimmed.substr(slash + 1);
  // The `name.size() > extension->size()` test keeps a name that is nothing but the extension:
  // (".txt", ".txt") stays ".txt".
  if (extension && !extension->empty() && name.size() > extension->size() &&
      name.substr(name.size() - extension->size()) == *extension) {
    name.remove_suffix(extension->size());
  }
  return std::string(name);
}

std::string dirname(std::string_view path) {
  if (path.empty()) return ".";
  const std::string_view trimmed = trimTrailingSeparators(path);
  if (trimmed == "/") return "/";
  std::size_t end = trimmed.rfind('/');
  if (end == std::string_view::npos) return ".";
  while (end > 0 && trimmed[end - 1] == '/') --end;
  if (end == 0) return "/";
  return std::string(trimmed.substr(0, end));
}

std::string extname(std::string_view path) {
  const std::string name = basename(path);
  // Leading dots belong to the name. For ".bashrc", firstOther is 1 and the last dot is at 0, so
  // there is no extension. A name made only of dots, such as "..", returns early.
  const std::size_t firstOther = name.find_first_not_of('.');
  if (firstOther == std::string::npos) return "";
  const std::size_t dot = name.rfind('.');
  if (dot == std::string::npos || dot < firstOther) return "";
  return name.substr(dot);
}

bool isAbsolute(std::string_view path) { return !path.empty() && path.front() == '/'; }

std::string normalize(std::string_view path) {
  if (path.empty()) return ".";
  const bool absolute = isAbsolute(path);
  std::vector<std::string_view> kept;
  for (std::string_view part : components(path)) {
    if (part == ".") continue;
    if (part != "..") {
      kept.push_back(part);
    } else if (!kept.empty() && kept.back() != "..") {
      kept.pop_back();
    } else if (!absolute) {
      kept.push_back(part);
    }
  }
  std::string result = (absolute ? "/" : "") + joinComponents(kept);
  if (result.empty()) result = ".";
  // The input's trailing separator is added back after the empty-result rule, which is why "a/../"
  // becomes "." and then "./".
  if (path.back() == '/' && result != "/") result += '/';
  return result;
}

std::string join(const std::vector<std::string>& parts) {
  std::string joined;
  for (const std::string& part : parts) {
    if (part.empty()) continue;
    if (!joined.empty()) joined += '/';
    joined += part;
  }
  // A later absolute part does not start over here: join({"a", "/b"}) builds "a//b", which
  // normalises to "a/b".
  return normalize(joined);
}

std::string resolve(const std::vector<std::string>& parts, std::string_view currentDirectory) {
  // A relative current directory is put under the root: "relative/dir" becomes "/relative/dir". An
  // empty one becomes "/", because below does not add a separator after the root.
  std::string path = isAbsolute(currentDirectory) ? std::string(currentDirectory) : below("/", currentDirectory);
  for (const std::string& part : parts) {
    if (part.empty()) continue;
    // An absolute part replaces everything built so far, as a "cd" to it would.
    path = isAbsolute(part) ? part : path + "/" + part;
  }
  std::string normal = normalize(path);
  // normalize keeps the trailing separator of a part such as "b/", and resolve removes it here;
  // the root "/" is left whole.
  if (normal.size() > 1 && normal.back() == '/') normal.pop_back();
  return normal;
}

std::optional<std::string> resolveBaseDirectory(std::string_view name, const Environment& env,
                                                std::string_view applicationIdentifier) {
  if (std::optional<std::string> plain = plainBaseDirectory(name, env)) return plain;
  static constexpr std::pair<std::string_view, std::string_view> kApplicationDirectories[] = {
      {"appConfig", "config"}, {"appData", "data"}, {"appLocalData", "localData"},
      {"appCache", "cache"},   {"appLog", "data"},
  };
  for (const auto& [appName, baseName] : kApplicationDirectories) {
    if (name != appName) continue;
    // The identifier is checked only once an app* name has matched, so the plain names resolve
    // whatever the identifier is.
    if (!isSingleComponent(applicationIdentifier)) return std::nullopt;
    std::optional<std::string> base = plainBaseDirectory(baseName, env);
    if (!base) return std::nullopt;
    std::string directory = below(*base, applicationIdentifier);
    // appLog nests "logs" inside the appData path. With XDG_DATA_HOME "/x/data/" and identifier
    // "id", below trims the separator and the result is "/x/data/id/logs".
    if (name == "appLog") directory = below(directory, "logs");
    return directory;
  }
  return std::nullopt;
}

}  // namespace lockvale::commands
