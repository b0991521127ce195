// path/*: path text operations, and the well-known directories by name.

#include <glib.h>

#include <map>

#include "base/Environment.h"
#include "bridge/Arguments.h"
#include "commands/CommandFamilies.h"
#include "commands/path/PathLogic.h"
#include "shell/Shell.h"

namespace lockvale::commands {
namespace {

using nlohmann::json;

// The user directories come from the desktop's user-dirs.dirs, which GLib reads.
std::optional<std::string> userDirectory(std::string_view name) {
  // The keys are the names a page may pass as "directory". An unknown name gives nullopt. A known
  // name also gives nullopt when g_get_user_special_dir returns null for it on this desktop.
  static const std::map<std::string_view, GUserDirectory> kUserDirectories = {
      {"desktop", G_USER_DIRECTORY_DESKTOP},    {"document", G_USER_DIRECTORY_DOCUMENTS},
      {"download", G_USER_DIRECTORY_DOWNLOAD},  {"audio", G_USER_DIRECTORY_MUSIC},
      {"picture", G_USER_DIRECTORY_PICTURES},   {"public", G_USER_DIRECTORY_PUBLIC_SHARE},
      {"template", G_USER_DIRECTORY_TEMPLATES}, {"video", G_USER_DIRECTORY_VIDEOS},
  };
  auto it = kUserDirectories.find(name);
  if (it == kUserDirectories.end()) return std::nullopt;
  const char* directory = g_get_user_special_dir(it->second);
  if (!directory) return std::nullopt;
  return std::string(directory);
}

std::string currentDirectory() {
  // g_autofree frees the GLib string when the scope ends, after the return has copied it into the
  // std::string.
  g_autofree char* directory = g_get_current_dir();
  return directory;
}

// The base directories are tried before the user directories, so a name known to
// resolveBaseDirectory never reaches userDirectory. For example, directory "cache" with path
// "x/../y" and HOME=/home/u goes through join({"/home/u/.cache", "x/../y"}) and gives
// "/home/u/.cache/y".
Result<json> resolveDirectory(const std::string& applicationIdentifier, const bridge::CommandCall& call) {
  Result<std::string> name = bridge::requiredString(call.args, "directory", call.command);
  if (!name) return name.error();
  Result<std::optional<std::string>> below = bridge::optionalString(call.args, "path", call.command);
  if (!below) return below.error();
  std::optional<std::string> directory =
      commands::resolveBaseDirectory(*name, processEnvironment(), applicationIdentifier);
  if (!directory) directory = userDirectory(*name);
  if (!directory) return Error{"unknown directory or not available on this desktop: " + *name};
  // An absent or empty "path" returns the directory as found, without normalising it; an
  // XDG_DATA_HOME of "/x/data/" keeps its trailing separator for "data".
  if (!*below || (*below)->empty()) return json(*directory);
  return json(commands::join({*directory, **below}));
}

// A command of one required argument, answered by a pure function.
template <typename Answer>
bridge::SyncCommand onePath(Answer answer) {
  // The lambda holds its own copy of `answer`. json() wraps whatever the function returns, a
  // string for most commands and a bool for is_absolute.
  return [answer](const bridge::CommandCall& call) -> Result<json> {
    Result<std::string> path = bridge::requiredString(call.args, "path", call.command);
    if (!path) return path.error();
    return json(answer(*path));
  };
}

}  // namespace

bridge::CommandFamily pathCommands(shell::Shell& shell) {
  bridge::CommandFamily family{"path", {}};
  family.add("basename", [](const bridge::CommandCall& call) -> Result<json> {
    Result<std::string> path = bridge::requiredString(call.args, "path", call.command);
    if (!path) return path.error();
    Result<std::optional<std::string>> ext = bridge::optionalString(call.args, "ext", call.command);
    if (!ext) return ext.error();
    // Without "ext", basename takes its default and cuts nothing; an "ext" given as an empty
    // string also cuts nothing.
    if (!*ext) return json(commands::basename(*path));
    return json(commands::basename(*path, std::string_view(**ext)));
  });
  family.add("dirname", onePath([](const std::string& path) { return commands::dirname(path); }));
  family.add("extname", onePath([](const std::string& path) { return commands::extname(path); }));
  family.add("is_absolute", onePath([](const std::string& path) { return commands::isAbsolute(path); }));
  family.add("normalize", onePath([](const std::string& path) { return commands::normalize(path); }));
  family.add("join", [](const bridge::CommandCall& call) -> Result<json> {
    Result<std::vector<std::string>> paths = bridge::requiredStringList(call.args, "paths", call.command);
    if (!paths) return paths.error();
    return json(commands::join(*paths));
  });
  family.add("resolve", [](const bridge::CommandCall& call) -> Result<json> {
    Result<std::vector<std::string>> paths = bridge::requiredStringList(call.args, "paths", call.command);
    if (!paths) return paths.error();
    // The process's current directory is read anew on every call, not when the family is built.
    return json(commands::resolve(*paths, currentDirectory()));
  });
  // The identifier is copied once, when the family is built, so later calls use that value.
  const std::string identifier = shell.configuration().applicationIdentifier;
  family.add("resolve_directory",
             [identifier](const bridge::CommandCall& call) { return resolveDirectory(identifier, call); });
  return family;
}

}  // namespace lockvale::commands
