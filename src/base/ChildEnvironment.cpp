/*
 * Keeps the names set through setForThisProcessOnly in a static list guarded by namesLock. The
 * snapshot for started programs reads environ and drops each entry whose name is in that list.
 */
#include "base/ChildEnvironment.h"

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <string_view>

extern char** environ;

namespace lockvale {
namespace {

std::mutex namesLock;

std::vector<std::string>& ownNames() {
  static std::vector<std::string> names;
  return names;
}

bool isOwn(std::string_view entry, const std::vector<std::string>& names) {
  // The name is the text before the first '='. With no '=', find gives npos and the whole entry is
  // the name. Matching is exact, so a longer name with the same start is kept.
  const std::string_view name = entry.substr(0, entry.find('='));
  return std::find(names.begin(), names.end(), name) != names.end();
}

}  // namespace

void setForThisProcessOnly(const std::string& name, const std::string& value) {
  std::lock_guard<std::mutex> guard(namesLock);
  ::setenv(name.c_str(), value.c_str(), 1);
  // A name set twice stays listed once, while setenv overwrites its value.
  if (!isOwn(name, ownNames())) ownNames().push_back(name);
}

std::vector<std::string> environmentForStartedPrograms() {
  std::lock_guard<std::mutex> guard(namesLock);
  std::vector<std::string> entries;
  for (char** entry = environ; entry && *entry; ++entry) {
    if (!isOwn(*entry, ownNames())) entries.emplace_back(*entry);
  }
  return entries;
}

}  // namespace lockvale
